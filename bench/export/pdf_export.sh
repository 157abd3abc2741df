#!/usr/bin/env bash
# export_pdf_file of a generated note of about 200 pages (headings, lists, code blocks,
# Chinese and English text, a few images) through vardik-invoke, against Chromium printing
# the printable HTML export of the same note to PDF, measured in the same run. Chromium is
# warm: one profile kept for every run and one unmeasured run of each side first. The page
# counts of both PDFs are compared too.
# One more run reads export_debug.log as it grows and stamps each line as it arrives,
# which gives the time of each phase of the export.
# Usage: bench/export/pdf_export.sh [path/to/vardik-invoke] [rounds]
set -euo pipefail
invoke=${1:-build/vardik-invoke}
rounds=${2:-3}
if ! command -v chromium >/dev/null; then
  echo "installing chromium for the reference measurement" >&2
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends chromium >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/ws/images"

python3 - "$work" <<'PY'
import json, struct, sys, zlib
work = sys.argv[1]

def png(w, h, seed):
    rows = b''.join(b'\x00' + b''.join(bytes(((x * 3 + seed) % 256, (y * 2) % 256, (x + y + seed) % 256))
                                         for x in range(w)) for y in range(h))
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(rows, 6)) + chunk(b'IEND', b''))

for i in range(4):
    with open(f'{work}/ws/images/shot{i}.png', 'wb') as f:
        f.write(png(640, 400, i * 40))

words = ('deploy service restart 服务 部署 重启 日志 log check status 检查 配置 config rollback 回滚 '
         'kubectl docker nginx 数据库 backup 备份 network 网络 port 端口').split()
def sentence(n, k):
    return ' '.join(words[(n * 7 + i * 3) % len(words)] for i in range(k))

parts = []
for s in range(200):
    parts.append(f'<h2>第 {s + 1} 节 Section {s + 1}: {sentence(s, 4)}</h2>')
    for p in range(3):
        parts.append(f'<p>{sentence(s + p, 30)} <strong>{sentence(p, 3)}</strong> '
                     f'<mark data-color="#fff3a0">{sentence(s, 2)}</mark> {sentence(s * 2 + p, 12)}</p>')
    parts.append('<ul>' + ''.join(f'<li><p>{sentence(s + i, 6)}</p></li>' for i in range(4)) + '</ul>')
    code = '<br>'.join(f'kubectl -n app{s} get pods --selector=tier={i} | grep -v Completed &amp;&amp; echo ok'
                       for i in range(8))
    parts.append(f'<pre class="code-block"><code>{code}</code></pre>')
    if s % 50 == 10:
        parts.append(f'<img src="images/shot{(s // 50) % 4}.png" data-align="center" data-width-percent="80" '
                     f'style="width: 80%;">')
content = ''.join(parts)
ws = f'{work}/ws'
def call(cmd, target):
    return json.dumps({'cmd': cmd, 'args': {'workspacePath': ws, 'content': content, 'exportPath': target}})
with open(f'{work}/pdf.json', 'w') as f:
    f.write(call('export_pdf_file', f'{work}/ours.pdf') + '\n')
with open(f'{work}/html.json', 'w') as f:
    f.write(call('export_pdf_to_file', f'{work}/print.html') + '\n')
print(f'note: {len(content)} bytes of editor HTML')
PY

"$invoke" < "$work/html.json" | grep -q '"ok":true' || { echo "printable HTML export failed" >&2; exit 1; }

now() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# A run that handed its work to a browser still holding the profile would leave no new PDF.
chromium_pdf() {
  rm -f "$work/browser.pdf"
  chromium --headless --no-sandbox --disable-gpu --disable-background-networking --disable-component-update \
    --disable-sync --no-first-run --user-data-dir="$work/profile" --no-pdf-header-footer \
    --print-to-pdf="$work/browser.pdf" "file://$work/print.html" >/dev/null 2>&1
  [[ -s $work/browser.pdf ]] || { echo "chromium wrote no PDF" >&2; exit 1; }
}
export_pdf() {
  "$invoke" < "$work/pdf.json" | grep -q '"ok":true' || { echo "export_pdf_file failed" >&2; exit 1; }
}

export_pdf
chromium_pdf
ours=() browser=()
for ((i = 0; i < rounds; i++)); do
  t0=$(now)
  export_pdf
  t1=$(now)
  chromium_pdf
  t2=$(now)
  ours+=($(((t1 - t0) / 1000)))
  browser+=($(((t2 - t1) / 1000)))
done
ours_us=$(printf '%s\n' "${ours[@]}" | median)
browser_us=$(printf '%s\n' "${browser[@]}" | median)
pages() { pdfinfo "$1" | awk '/^Pages:/ {print $2}'; }
our_pages=$(pages "$work/ours.pdf")
browser_pages=$(pages "$work/browser.pdf")
echo "rounds: $rounds (medians), after one unmeasured run of each; chromium keeps its profile"
echo "vardik-invoke export_pdf_file:           $((ours_us / 1000)) ms, $our_pages pages, $(stat -c %s "$work/ours.pdf") bytes"
echo "chromium --print-to-pdf of the print HTML: $((browser_us / 1000)) ms, $browser_pages pages, $(stat -c %s "$work/browser.pdf") bytes"
awk -v a="$browser_us" -v b="$ours_us" 'BEGIN {
  r = a / b; printf "speed-up over warm chromium: %.1fx, target >= 5: %s\n", r, (r >= 5 ? "met" : "not met") }'
awk -v a="$our_pages" -v b="$browser_pages" 'BEGIN {
  printf "page count, ours / chromium: %d / %d = %.2f\n", a, b, a / b }'

# Phases: the log's lines stamped as they arrive. The export appends only to a regular
# file, so the reader polls one instead of listening on a pipe. The export writes each line
# as its phase ends; the export starts only once the reader is polling (Python may take
# longer to start than the first phases last, and would then find their lines together).
rm -f "$work/ws/export_debug.log" "$work/reader-ready"
: > "$work/ws/export_debug.log"
python3 - "$work/ws/export_debug.log" "$work/reader-ready" > "$work/phases" <<'PY' &
import os, sys, time
fd = os.open(sys.argv[1], os.O_RDONLY)
open(sys.argv[2], 'w').close()
stamps, buffer = [], b''
deadline = time.monotonic() + 120
while time.monotonic() < deadline:
    chunk = os.read(fd, 65536)
    if not chunk:
        time.sleep(0.0002)
        continue
    t = time.monotonic()
    buffer += chunk
    while b'\n' in buffer:
        line, buffer = buffer.split(b'\n', 1)
        if line:
            stamps.append((t, line.decode()))
    if stamps and 'SUCCESS' in stamps[-1][1]:
        break
else:
    sys.exit('the export wrote no SUCCESS line to its log')
def at(prefix):
    return next(t for t, line in stamps if line.startswith('[export_pdf_file] ' + prefix))
start = at('START')
first_draw = next(t for t, line in stamps if 'rendering' in line or 'image found' in line)
rows = [('extract blocks', at('START'), at('parsed')),
        ('document + font search', at('parsed'), first_draw),
        ('layout and drawing', first_draw, at('creating file')),
        ('serialise + write', at('saving PDF'), at('SUCCESS'))]
for name, a, b in rows:
    print(f'  {name:<24} {1000 * (b - a):8.1f} ms')
PY
reader=$!
until [[ -e $work/reader-ready ]]; do
  kill -0 "$reader" 2>/dev/null || { echo "the log reader ended before it was ready" >&2; exit 1; }
  sleep 0.01
done
"$invoke" < "$work/pdf.json" > /dev/null
wait "$reader"
echo "phases of one run (from export_debug.log):"
cat "$work/phases"
