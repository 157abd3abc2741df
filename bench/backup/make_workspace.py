#!/usr/bin/env python3
"""Writes the bench workspace: 10,000 notes of Markdown text in 50 categories and 500 images
of incompressible bytes, about 50 MB in 10,500 files, the same bytes on every run."""
import os
import random
import sys

root = sys.argv[1]
rng = random.Random(7)
words = ("ip addr show route list sudo systemctl restart nginx docker compose up grep -rn awk print "
         "ssh key copy tar czf rsync avz kubectl get pods logs tail follow find name exec chmod").split()
os.makedirs(os.path.join(root, "assets"), exist_ok=True)
os.makedirs(os.path.join(root, "backups"), exist_ok=True)
os.makedirs(os.path.join(root, "images"), exist_ok=True)
with open(os.path.join(root, "settings.json"), "w") as f:
    f.write('{\n  "autoSaveInterval": 30,\n  "backupCount": 10\n}')
for n in range(10000):
    folder = os.path.join(root, "notes", "category-%02d" % (n % 50))
    os.makedirs(folder, exist_ok=True)
    lines = ["---", "id: note-%d" % n, "title: Note %d" % n, "tags: [bench]", "---", ""]
    size = rng.randint(1500, 4500)
    body = []
    while sum(len(w) + 1 for w in body) < size:
        body.append(rng.choice(words) if rng.random() < 0.8 else "%x" % rng.getrandbits(32))
    lines.append(" ".join(body))
    with open(os.path.join(folder, "note-%d.md" % n), "w") as f:
        f.write("\n".join(lines))
for n in range(500):
    with open(os.path.join(root, "images", "image-%03d.png" % n), "wb") as f:
        f.write(rng.randbytes(rng.randint(30000, 50000)))
