#!/usr/bin/env python3
"""Writes a benchmark workspace of 10,000 notes and 500 images, the same bytes on every run.

Usage: make_workspace.py ROOT [--layout mixed|tree] [--image-links] [--notes N] [--subfolders N]

--layout mixed (the default; backup, restore and start-up): notes of 1,500-4,500 bytes of
    random command words in 50 category folders, images of 30-50 KB of incompressible bytes
    (image-000.png ...), a settings.json; about 50 MB in 10,500 files.
--layout tree (file tree and orphaned images): 100 categories of 7 sub-folders each, notes of
    about 2 KB (the same command line 19 times), images of 100,000 bytes of repeated text
    (image-0.png ...).
--image-links: every 4th note links an image in Markdown form and every 5th in an HTML img
    tag, always among the first 400 images, so that 100 of the 500 are not used.

--notes N: N notes instead of 10,000 (100,000 for the large scale), in the same folders.
--subfolders N: the tree layout's sub-folders per category instead of 7 (9 makes 1,000 folders).

Every layout also has the empty assets/ and backups/ folders.
"""
import argparse
import os
import random

NOTES = 10000
IMAGES = 500
LINKED_IMAGES = 400


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def image_links(n, image_name):
    refs = ""
    if n % 4 == 0:
        refs += "\n![shot](images/%s)\n" % image_name(n // 4 % LINKED_IMAGES)
    if n % 5 == 0:
        refs += '\n<img src="images/%s" data-align="center">\n' % image_name(n // 5 % LINKED_IMAGES)
    return refs


def mixed(root, links, notes):
    rng = random.Random(7)
    words = ("ip addr show route list sudo systemctl restart nginx docker compose up grep -rn awk print "
             "ssh key copy tar czf rsync avz kubectl get pods logs tail follow find name exec chmod").split()
    write(os.path.join(root, "settings.json"), b'{\n  "autoSaveInterval": 30,\n  "backupCount": 10\n}')
    image_name = lambda n: "image-%03d.png" % n
    for n in range(notes):
        folder = os.path.join(root, "notes", "category-%02d" % (n % 50))
        os.makedirs(folder, exist_ok=True)
        lines = ["---", "id: note-%d" % n, "title: Note %d" % n, "tags: [bench]", "---", ""]
        size = rng.randint(1500, 4500)
        body, length = [], 0
        while length < size:
            body.append(rng.choice(words) if rng.random() < 0.8 else "%x" % rng.getrandbits(32))
            length += len(body[-1]) + 1
        lines.append(" ".join(body))
        text = "\n".join(lines) + (image_links(n, image_name) if links else "")
        write(os.path.join(folder, "note-%d.md" % n), text.encode())
    for n in range(IMAGES):
        write(os.path.join(root, "images", image_name(n)), rng.randbytes(rng.randint(30000, 50000)))


def tree(root, links, notes, subs):
    body = "sudo ip route add 10.0.0.0/8 via 192.0.2.1 dev eth0 metric 100 # route through the lab gateway\n" * 19
    image_name = lambda n: "image-%d.png" % n
    for cat in range(100):
        for sub in range(subs):
            os.makedirs(os.path.join(root, "notes", "category-%d" % cat, "sub-%d" % sub), exist_ok=True)
    for n in range(notes):
        cat, sub = n % 100, n // 100 % subs
        text = "---\nid: note-%05d\ntitle: Note %d\ncategory: category-%d\ntags: [bench]\n---\n\n%s%s" % (
            n, n, cat, body, image_links(n, image_name) if links else "")
        write(os.path.join(root, "notes", "category-%d" % cat, "sub-%d" % sub, "note-%d.md" % n), text.encode())
    for n in range(IMAGES):
        line = ("image %d\n" % n).encode()
        write(os.path.join(root, "images", image_name(n)), (line * (100000 // len(line) + 1))[:100000])


def main():
    parser = argparse.ArgumentParser(description="Writes a benchmark workspace.")
    parser.add_argument("root")
    parser.add_argument("--layout", choices=("mixed", "tree"), default="mixed")
    parser.add_argument("--image-links", action="store_true")
    parser.add_argument("--notes", type=int, default=NOTES)
    parser.add_argument("--subfolders", type=int, default=7)
    args = parser.parse_args()
    for folder in ("assets", "backups", "images"):
        os.makedirs(os.path.join(args.root, folder), exist_ok=True)
    if args.layout == "tree":
        tree(args.root, args.image_links, args.notes, args.subfolders)
    else:
        mixed(args.root, args.image_links, args.notes)


if __name__ == "__main__":
    main()
