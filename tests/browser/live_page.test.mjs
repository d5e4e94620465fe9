// The live page served by `velk-layview serve`: the board from "state", the
// UI channel driven by `velk-layview ui`, the console mirror, part
// enrichment through fake sibling tools, the page's failure states and its
// chrome. Every server runs on a free loopback port and is stopped by pid.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launch, tempDir, startServer, run, recordErrors, DEMOS_DIR, viewBox, toScreen } from './helpers.mjs';
import { svg as fixtureSvg, meta as fixtureMeta, points } from './fixture.mjs';

let browser;
let dir;
let toolsDir;

// Fake sibling tools: answers for the part LM358DR, failure for anything else.
const FAKE_WIKI = `#!/bin/sh
[ "$4" = "LM358DR" ] || exit 1
echo "velk-wiki 0.0 (fake)"
echo '{"data":{"results":[{"title":"lm358dr","type":"component","owner":"ti","slug":"lm358","vouch_count":3,"star_count":42,"installs_30d":7}]}}'
`;
const FAKE_PARTS = `#!/bin/sh
[ "$2" = "LM358DR" ] || exit 1
echo '{"mouser":{"hits":[{"stock":120,"unit_price":0.0123}]},"digikey":{"hits":[{"stock":3}]},"jlcpcb":{"hits":[{"stock":5,"flags":["Basic"]}]}}'
`;

before(async () => {
  browser = await launch();
  dir = tempDir();
  toolsDir = path.join(dir, 'bin');
  fs.mkdirSync(toolsDir);
  fs.writeFileSync(path.join(toolsDir, 'velk-wiki'), FAKE_WIKI, { mode: 0o755 });
  fs.writeFileSync(path.join(toolsDir, 'velk-parts-search'), FAKE_PARTS, { mode: 0o755 });
});
after(async () => {
  await browser?.close();
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

// Loads the fixture board as ready SVG and opens the page.
async function fixturePage(server, { width = 1000, height = 700, meta = fixtureMeta } = {}) {
  const r = await fetch(server.base + 'load', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ name: 'fixture', svg: fixtureSvg, meta }),
  });
  assert.equal(await r.text(), '{"ok":true}');
  const page = await browser.newPage({ viewport: { width, height } });
  const errors = recordErrors(page);
  await page.goto(server.base);
  await page.waitForFunction(() => document.querySelector('#svgbox svg'));
  return { page, errors };
}

describe('live page', () => {
  let server;
  before(async () => {
    server = await startServer({ env: { PATH: `${toolsDir}:${process.env.PATH}` } });
  });
  after(async () => server?.stop());

  test('shows the notice when no board is loaded, then the board from state', async () => {
    const page = await browser.newPage({ viewport: { width: 1000, height: 700 } });
    const errors = recordErrors(page);
    await page.goto(server.base);
    await page.waitForFunction(() => document.querySelector('#svgbox .empty')?.textContent !== 'loading…');
    assert.equal(await page.textContent('#svgbox'), 'No board loaded. POST a .kicad_pcb to /load.');
    await page.close();

    const { page: p2, errors: e2 } = await fixturePage(server);
    const info = await p2.evaluate(() => ({
      name: document.getElementById('hdr-name').textContent,
      meta: document.getElementById('hdr-meta').textContent,
      ver: document.getElementById('ai-ver').textContent,
      chrome: document.body.classList.contains('chrome'),
      header: getComputedStyle(document.querySelector('header.app')).display,
      boxTop: document.getElementById('svgbox').getBoundingClientRect().top,
      embed: window.__EMBED__ ?? null,
      rows: document.querySelectorAll('#netlist .netrow').length,
    }));
    await p2.waitForFunction(() => document.getElementById('ai-ver').textContent !== '-');
    assert.deepEqual(
      { ...info, ver: await p2.textContent('#ai-ver') },
      { name: 'fixture', meta: '2 components · 3 tracks · 5 nets', ver: 'v0.4.1', chrome: true, header: 'grid', boxTop: 44, embed: null, rows: 3 },
    );
    // The page runs under the server's script policy without complaint.
    assert.deepEqual([...errors, ...e2], []);
    await p2.close();
  });

  test('ui toast, net, fit and clear reach the page within about a second', async () => {
    const { page } = await fixturePage(server);
    const ui = (...a) => {
      const r = run(['ui', ...a, '--port', String(server.port)]);
      assert.match(r.stdout, /^OK: /, r.stdout);
    };
    const waitToast = async (text) => {
      const t0 = Date.now();
      await page.waitForFunction((t) => [...document.querySelectorAll('#toasts .tmsg')].some((e) => e.textContent === t), text, { timeout: 5000 });
      return Date.now() - t0;
    };

    ui('toast', 'hello from the cli', '--type', 'success');
    assert.ok((await waitToast('hello from the cli')) < 2000);
    assert.equal(await page.$eval('#toasts .toast:last-child', (e) => e.className), 'toast success');

    ui('net', 'GND');
    await waitToast('Net GND');
    const lit = await page.evaluate(() => [...document.querySelectorAll('#svgbox .hl')].map((e) => e.getAttribute('data-net')));
    assert.deepEqual(lit, ['1', '1', '1', '1']);
    assert.equal(await page.textContent('#netchip'), 'netGND · 4 items');

    ui('clear');
    await waitToast('Cleared');
    assert.equal(await page.$$eval('#svgbox .hl', (l) => l.length), 0);

    await page.mouse.move(300, 300);
    await page.mouse.wheel(0, -500);
    assert.notDeepEqual(await viewBox(page), [-1, -1, 42, 32]);
    ui('fit');
    await waitToast('Fit to view');
    assert.deepEqual(await viewBox(page), [-1, -1, 42, 32]);
    await page.close();
  });

  test('console output and page errors reach GET /console', async () => {
    const { page } = await fixturePage(server);
    await page.evaluate(() => {
      console.log('hello', 42, { a: 1 });
      console.warn('careful');
      setTimeout(() => {
        throw new Error('boom');
      });
      Promise.reject(new Error('nope'));
    });
    let lines = [];
    for (let i = 0; i < 30; i++) {
      lines = (await (await fetch(server.base + 'console')).json()).lines;
      if (lines.some((l) => l.includes('unhandledrejection'))) break;
      await new Promise((r) => setTimeout(r, 100));
    }
    assert.ok(lines.includes('[log] hello 42 {"a":1}'), JSON.stringify(lines));
    assert.ok(lines.includes('[warn] careful'), JSON.stringify(lines));
    assert.ok(lines.some((l) => /^\[error\] Uncaught Error: boom @.*:\d+$/.test(l)), JSON.stringify(lines));
    assert.ok(lines.includes('[error] unhandledrejection: nope'), JSON.stringify(lines));
    await page.close();
  });

  test('pad cards show enrichment pills from the sibling tools', async () => {
    const meta = structuredClone(fixtureMeta);
    meta.components[1].mpn = 'NOPE';
    const { page } = await fixturePage(server, { meta });
    const requests = [];
    page.on('request', (r) => requests.push(r.url().replace(server.base, '')));
    const hover = async (pt) => {
      const p = await toScreen(page, pt);
      await page.mouse.move(p.x, p.y);
    };

    await hover(points.padU1_1);
    assert.equal(await page.textContent('#ci-enrich'), 'loading price · stock · wiki…');
    await page.waitForFunction(() => document.querySelector('#ci-enrich .pill'), null, { timeout: 15000 });
    const block = await page.evaluate(() => ({
      pills: [...document.querySelectorAll('#ci-enrich .pill')].map((e) => [e.className, e.textContent]),
      link: [...document.querySelectorAll('#ci-enrich a')].map((a) => [a.className, a.textContent, a.target, a.rel, a.href]),
    }));
    assert.deepEqual(block.pills, [['pill ok', '120 in stock'], ['pill', '$0.012'], ['pill tier', 'Basic'], ['pill pop', '★ 42']]);
    assert.equal(block.link.length, 1);
    assert.deepEqual(block.link[0].slice(0, 4), ['ci-wiki', 'wiki page ↗', '_blank', 'noopener']);
    assert.match(block.link[0][4], /^https?:\/\/.*ti\/lm358$/);
    assert.ok(requests.includes('enrich?mpn=LM358DR&lcsc=C7950'), JSON.stringify(requests));

    // Cached for the page: hovering again asks nothing.
    await page.mouse.move(5, 5);
    const before = requests.filter((r) => r.startsWith('enrich')).length;
    await hover(points.padU1_1);
    assert.equal(await page.$$eval('#ci-enrich .pill', (l) => l.length), 4);
    assert.equal(requests.filter((r) => r.startsWith('enrich')).length, before);

    // A part the tools know nothing about.
    await hover(points.padR1_1);
    await page.waitForFunction(() => document.getElementById('ci-enrich')?.textContent === 'enrichment unavailable', null, { timeout: 15000 });
    assert.ok(requests.includes('enrich?mpn=NOPE'), JSON.stringify(requests));
    await page.close();
  });

  test('failed or unparsable state shows "server unreachable"', async () => {
    for (const answer of ['abort', 'not json']) {
      const page = await browser.newPage();
      await page.route('**/state', (route) => (answer === 'abort' ? route.abort() : route.fulfill({ body: answer })));
      await page.goto(server.base);
      await page.waitForFunction(() => document.querySelector('#svgbox .empty')?.textContent !== 'loading…');
      assert.equal(await page.textContent('#svgbox'), 'server unreachable', answer);
      await page.close();
    }
  });

  test('a 620 px window hides the header and the panels', async () => {
    const { page } = await fixturePage(server, { width: 620, height: 700 });
    const chrome = () =>
      page.evaluate(() => [
        getComputedStyle(document.querySelector('header.app')).display,
        getComputedStyle(document.getElementById('side')).display,
        getComputedStyle(document.getElementById('stat')).display,
        document.getElementById('svgbox').getBoundingClientRect().top,
      ]);
    assert.deepEqual(await chrome(), ['none', 'none', 'none', 0]);
    await page.setViewportSize({ width: 900, height: 700 });
    await page.waitForFunction(() => document.body.classList.contains('chrome'));
    assert.deepEqual(await chrome(), ['grid', 'flex', 'block', 44]);
    await page.close();
  });
});

test('serve --file shows a real board from state', async () => {
  const board = path.join(DEMOS_DIR, 'pic_programmer/pic_programmer.kicad_pcb');
  const server = await startServer({ file: board });
  try {
    const state = await (await fetch(server.base + 'state')).json();
    const page = await browser.newPage({ viewport: { width: 1200, height: 800 } });
    const errors = recordErrors(page);
    await page.goto(server.base);
    await page.waitForFunction(() => document.querySelector('#svgbox svg .velk-overlay'), null, { timeout: 30000 });
    const shown = await page.evaluate(() => ({
      name: document.getElementById('hdr-name').textContent,
      stat: document.getElementById('stat').textContent,
      overlayItems: document.querySelectorAll('#svgbox .velk-overlay [data-net]').length,
    }));
    const m = state.meta;
    assert.equal(shown.name, 'pic_programmer');
    assert.equal(shown.stat, `${m.components.length} components · ${m.track_count} tracks · ${Object.keys(m.net_names).length} nets`);
    assert.equal(shown.overlayItems, overlayItems(state.svg));
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    await server.stop();
  }
});

// data-net attributes of the overlay group, the last group of the document.
function overlayItems(svg) {
  const at = svg.indexOf('<g class="velk-overlay">');
  return at < 0 ? 0 : (svg.slice(at).match(/data-net="/g) || []).length;
}
