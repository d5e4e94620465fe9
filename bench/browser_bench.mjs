#!/usr/bin/env node
// Times the viewer in Debian's chromium on embed pages of real boards and
// prints medians. Run by hand:
//   node bench/browser_bench.mjs [--binary build/src/main/velk-layview] [--runs 7] [board.kicad_pcb ...]
// Default board: /usr/share/kicad/demos/video/video.kicad_pcb.
//
// Figures (milliseconds, measured with performance.now() inside the page):
//   load      navigation start to the first frame after the board is mounted
//   highlight script time of VelkPcb.highlightNet on the net with most items
//   hl+frame  the same plus the style and paint work up to the next frame
//   wheel     script time of one wheel-zoom step (the wheel handler)
//   drag      script time of one drag step (the window mousemove handler)
//   hittest   document.elementFromPoint over a pad (the browser's hit test)
//   hover     script time of the hover handler on a pad (card built)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const args = process.argv.slice(2);
let binary = process.env.VELK_BINARY || '';
let runs = 7;
const boards = [];
for (let i = 0; i < args.length; i++) {
  if (args[i] === '--binary') binary = args[++i];
  else if (args[i] === '--runs') runs = Number(args[++i]);
  else boards.push(args[i]);
}
if (!boards.length) boards.push('/usr/share/kicad/demos/video/video.kicad_pcb');
if (!binary) {
  const root = path.resolve(import.meta.dirname, '..');
  binary = ['build', 'build-viewer', 'build-release'].map((b) => path.join(root, b, 'src/main/velk-layview')).find((p) => fs.existsSync(p));
}
if (!binary || !fs.existsSync(binary)) {
  console.error('velk-layview binary not found: pass --binary PATH or set VELK_BINARY');
  process.exit(2);
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velk-bench-'));
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-background-networking', '--disable-gpu'],
});

try {
  for (const board of boards) {
    const out = path.join(dir, path.basename(board) + '.html');
    execFileSync(binary, ['embed', '--file', board, '--out', out], {
      env: { ...process.env, VELK_PORT_FORWARD_HOST: '127.0.0.1', KICAD_SERVICE_API: process.env.KICAD_SERVICE_API ?? 'http://127.0.0.1:9' },
      stdio: ['ignore', 'ignore', 'ignore'],
    });
    const figures = { load: [], highlight: [], 'hl+frame': [], wheel: [], drag: [], hittest: [], hover: [] };
    let facts = '';
    for (let r = 0; r < runs; r++) {
      const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
      await page.goto('file://' + out);
      await page.waitForFunction(() => document.querySelector('#svgbox svg'));
      const f = await page.evaluate(async () => {
        const frame = () => new Promise((res) => requestAnimationFrame(() => requestAnimationFrame(res)));
        await frame();
        const load = performance.now();
        const svg = document.querySelector('#svgbox svg');

        // Largest net of the overlay.
        const count = new Map();
        for (const el of svg.querySelectorAll('.velk-overlay [data-net]')) {
          const n = el.getAttribute('data-net');
          if (n !== '0') count.set(n, (count.get(n) || 0) + 1);
        }
        let net = null, items = 0;
        for (const [n, c] of count) if (c > items) { net = n; items = c; }
        let t0 = performance.now();
        window.VelkPcb.highlightNet(net);
        const highlight = performance.now() - t0;
        getComputedStyle(svg.querySelector('.velk-overlay')).opacity; // flush style
        await frame();
        const hlFrame = performance.now() - t0;
        window.VelkPcb.highlightNet('0');

        const r = svg.getBoundingClientRect();
        const cx = r.left + r.width / 2, cy = r.top + r.height / 2;
        t0 = performance.now();
        svg.dispatchEvent(new WheelEvent('wheel', { deltaY: -100, clientX: cx, clientY: cy, bubbles: true, cancelable: true }));
        const wheel = performance.now() - t0;

        svg.dispatchEvent(new MouseEvent('mousedown', { button: 0, buttons: 1, clientX: cx, clientY: cy, bubbles: true }));
        t0 = performance.now();
        window.dispatchEvent(new MouseEvent('mousemove', { buttons: 1, clientX: cx + 7, clientY: cy + 3, bubbles: true }));
        const drag = performance.now() - t0;
        window.dispatchEvent(new MouseEvent('mouseup', { button: 0, clientX: cx + 7, clientY: cy + 3, bubbles: true }));
        window.VelkPcb.fit();
        await frame();

        // A pad whose body the pointer finds.
        let hittest = NaN, hover = NaN;
        for (const pad of svg.querySelectorAll('.velk-overlay .velk-pad')) {
          const b = pad.querySelector('.pad-body').getBoundingClientRect();
          const x = b.left + b.width * 0.8, y = b.top + b.height / 2;
          if (x < r.left || y < r.top || x > r.right - 240 || y > r.bottom) continue;
          t0 = performance.now();
          const hit = document.elementFromPoint(x, y);
          const ht = performance.now() - t0;
          if (!hit || hit.closest('.velk-pad') !== pad) continue;
          hittest = ht;
          t0 = performance.now();
          hit.dispatchEvent(new MouseEvent('mousemove', { clientX: x, clientY: y, bubbles: true }));
          hover = performance.now() - t0;
          break;
        }
        return {
          load, highlight, hlFrame, wheel, drag, hittest, hover,
          facts: `${svg.querySelectorAll('*').length} elements, largest net ${items} items`,
        };
      });
      figures.load.push(f.load);
      figures.highlight.push(f.highlight);
      figures['hl+frame'].push(f.hlFrame);
      figures.wheel.push(f.wheel);
      figures.drag.push(f.drag);
      figures.hittest.push(f.hittest);
      figures.hover.push(f.hover);
      facts = f.facts;
      await page.close();
    }
    const size = (fs.statSync(out).size / 1e6).toFixed(2);
    console.log(`${path.basename(board)}: page ${size} MB, ${facts}, ${runs} runs, medians in ms`);
    for (const [k, v] of Object.entries(figures)) console.log(`  ${k.padEnd(10)} ${median(v).toFixed(2)}`);
  }
} finally {
  await browser.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
