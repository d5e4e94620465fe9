// Shared setup of the browser tests: the binary under test, Debian's
// chromium driven by playwright-core, embed pages written by the binary, and
// small page-side utilities (board millimetres to screen pixels).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);

export const CHROMIUM = process.env.VELK_CHROMIUM || '/usr/bin/chromium';
export const BINARY = process.env.VELK_BINARY || '';
export const SHARED_DIR = process.env.VELK_SHARED_DIR || path.resolve(import.meta.dirname, '../../../shared');
export const DEMOS_DIR = '/usr/share/kicad/demos';

function fail(msg) {
  throw new Error(msg);
}

export function loadPlaywright() {
  try {
    return require('playwright-core');
  } catch {
    fail('playwright-core is not installed: run scripts/setup.sh (it runs `npm ci` in the repository root)');
  }
}

export async function launch() {
  if (!fs.existsSync(CHROMIUM)) fail(`${CHROMIUM} is missing: run scripts/setup.sh (installs Debian's chromium)`);
  const { chromium } = loadPlaywright();
  return chromium.launch({
    executablePath: CHROMIUM,
    args: ['--no-sandbox', '--disable-background-networking', '--disable-gpu'],
  });
}

export function binary() {
  if (!BINARY || !fs.existsSync(BINARY)) fail(`VELK_BINARY does not name the built velk-layview (got "${BINARY}")`);
  return BINARY;
}

export function tempDir(tag = 'velk-browser') {
  return fs.mkdtempSync(path.join(os.tmpdir(), `${tag}-`));
}

// No port-forward agent, and a layer-export service address that refuses at
// once: boards render themselves, quickly and without leaving the machine.
export const QUIET_ENV = { VELK_PORT_FORWARD_HOST: '127.0.0.1', KICAD_SERVICE_API: 'http://127.0.0.1:9' };

export function run(args, opts = {}) {
  const r = spawnSync(binary(), args, {
    encoding: 'utf8',
    timeout: 120000,
    env: { ...process.env, ...QUIET_ENV, ...(opts.env || {}) },
  });
  if (r.error) throw r.error;
  return r;
}

// Writes the embed page of `board` into `dir`; returns its path and the
// "OK: embed" counts.
export function embedPage(board, dir) {
  const out = path.join(dir, path.basename(board).replace(/\.[^.]*$/, '') + '.pcbview.html');
  const r = run(['embed', '--file', board, '--out', out]);
  if (r.status !== 0) fail(`embed ${board} failed: ${r.stdout}${r.stderr}`);
  const m = /^OK: embed -> .* \((\d+) comps, (\d+) nets\)$/m.exec(r.stdout);
  if (!m) fail(`unexpected embed output: ${r.stdout}`);
  return { file: out, comps: Number(m[1]), nets: Number(m[2]) };
}

// The real boards to show: every KiCad demo, plus the shared collection when
// it is present.
export function realBoards() {
  const boards = [];
  if (!fs.existsSync(DEMOS_DIR)) fail(`${DEMOS_DIR} is missing: run scripts/setup.sh (installs kicad-demos)`);
  for (const dir of fs.readdirSync(DEMOS_DIR).sort()) {
    const full = path.join(DEMOS_DIR, dir);
    if (!fs.statSync(full).isDirectory()) continue;
    for (const f of fs.readdirSync(full).sort()) {
      if (f.endsWith('.kicad_pcb')) boards.push(path.join(full, f));
    }
  }
  return boards;
}

export function sharedBoards() {
  const out = [];
  for (const sub of ['kicad', 'eagle', 'altium']) {
    const dir = path.join(SHARED_DIR, 'boards', sub);
    if (!fs.existsSync(dir)) continue;
    for (const f of fs.readdirSync(dir).sort()) {
      if (/\.(kicad_pcb|brd|PcbDoc)$/.test(f)) out.push(path.join(dir, f));
    }
  }
  return out;
}

export function fileUrl(p) {
  return 'file://' + p.split(path.sep).map(encodeURIComponent).join('/');
}

// Records every request a page makes besides loading its own document.
export function recordRequests(page) {
  const seen = [];
  page.on('request', (req) => {
    if (req.isNavigationRequest() && req.frame() === page.mainFrame()) return;
    seen.push(req.url());
  });
  return seen;
}

// Records console errors and uncaught exceptions.
export function recordErrors(page) {
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
  });
  return errors;
}

// Screen position of a board point given in the user units of `selector`'s
// coordinate system (the root SVG by default).
export async function toScreen(page, pt, selector = null, frame = null) {
  const target = frame || page;
  return target.evaluate(
    ([x, y, sel]) => {
      const svg = document.querySelector('#svgbox svg');
      const el = sel ? svg.querySelector(sel) : svg;
      const m = el.getScreenCTM();
      return { x: m.a * x + m.c * y + m.e, y: m.b * x + m.d * y + m.f };
    },
    [pt[0], pt[1], selector],
  );
}

export async function viewBox(page) {
  return page.evaluate(() => document.querySelector('#svgbox svg').getAttribute('viewBox').split(/\s+/).map(Number));
}

export function near(actual, expected, eps = 1e-6) {
  return Math.abs(actual - expected) <= eps * Math.max(1, Math.abs(expected));
}

// A live server of the binary under test on a free loopback port. `stop()`
// asks it to shut down and kills it (by its pid) if it does not.
export async function startServer({ file = null, env = {} } = {}) {
  const { spawn } = await import('node:child_process');
  const net = await import('node:net');
  const port = await new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.once('error', reject);
    srv.listen(0, '127.0.0.1', () => {
      const p = srv.address().port;
      srv.close(() => resolve(p));
    });
  });
  const args = ['serve', '--port', String(port)];
  if (file) args.push('--file', file);
  const child = spawn(binary(), args, { env: { ...process.env, ...QUIET_ENV, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  let log = '';
  child.stdout.on('data', (d) => (log += d));
  child.stderr.on('data', (d) => (log += d));
  const base = `http://127.0.0.1:${port}/`;
  const deadline = Date.now() + 60000;
  for (;;) {
    if (child.exitCode != null) fail(`server exited early: ${log}`);
    try {
      const r = await fetch(base + 'version');
      if (r.ok) break;
    } catch {
      /* not yet listening */
    }
    if (Date.now() > deadline) {
      child.kill('SIGKILL');
      fail(`server did not answer within 60 s: ${log}`);
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  return {
    port,
    base,
    log: () => log,
    async stop() {
      try {
        await fetch(base + 'shutdown', { method: 'POST', signal: AbortSignal.timeout(3000) });
      } catch {
        /* already gone */
      }
      const gone = await new Promise((resolve) => {
        if (child.exitCode != null) return resolve(true);
        const t = setTimeout(() => resolve(false), 5000);
        child.once('exit', () => {
          clearTimeout(t);
          resolve(true);
        });
      });
      if (!gone) child.kill('SIGKILL');
    },
  };
}
