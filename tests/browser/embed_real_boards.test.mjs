// Embed pages of real boards (Debian's KiCad demos and, when present, the
// shared collection): the page is self-contained, the board mounts, the
// statistics and net list match what `embed` reported, and clicking and
// hovering real copper works.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launch, tempDir, embedPage, fileUrl, recordRequests, recordErrors, realBoards, sharedBoards } from './helpers.mjs';

let browser;
let dir;

before(async () => {
  browser = await launch();
  dir = tempDir();
});
after(async () => {
  await browser?.close();
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

// Picks overlay items of one kind whose own shape is what the pointer hits at
// a sample point, and returns those points in screen pixels.
async function hittable(page, kind, limit) {
  return page.evaluate(
    ([kind, limit]) => {
      const svg = document.querySelector('#svgbox svg');
      const found = [];
      const items = svg.querySelectorAll(kind === 'trace' ? '.velk-overlay line.ov-trace' : '.velk-overlay .velk-pad');
      for (const el of items) {
        if (found.length >= limit) break;
        let candidates;
        if (kind === 'trace') {
          const m = el.getScreenCTM();
          const bx = (+el.getAttribute('x1') + +el.getAttribute('x2')) / 2;
          const by = (+el.getAttribute('y1') + +el.getAttribute('y2')) / 2;
          candidates = [[m.a * bx + m.c * by + m.e, m.b * bx + m.d * by + m.f]];
        } else {
          // The centre may be a drill hole, which is never a hit target.
          const r = el.querySelector('.pad-body').getBoundingClientRect();
          const cx = r.left + r.width / 2, cy = r.top + r.height / 2;
          candidates = [[cx, cy], [cx + r.width * 0.38, cy], [cx, cy + r.height * 0.38], [cx - r.width * 0.38, cy]];
        }
        for (const [x, y] of candidates) {
          if (x < 5 || y < 5 || x > innerWidth - 240 || y > innerHeight - 60) continue; // under panels
          const hit = document.elementFromPoint(x, y);
          const owner = hit && hit.closest('[data-net]');
          if (owner === el && el.getAttribute('data-net') !== '0') {
            found.push({ x, y, net: el.getAttribute('data-net'), ref: el.getAttribute('data-ref') });
            break;
          }
        }
      }
      return found;
    },
    [kind, limit],
  );
}

const boards = [...realBoards(), ...sharedBoards()];

test('every real board shows as a self-contained, interactive page', async (t) => {
  if (sharedBoards().length === 0) t.diagnostic('shared board collection absent: only the KiCad demos are checked');
  for (const board of boards) {
    await t.test(path.relative(path.dirname(path.dirname(board)), board), async () => {
      const { file, comps, nets } = embedPage(board, dir);
      const page = await browser.newPage({ viewport: { width: 1200, height: 800 } });
      const requests = recordRequests(page);
      const errors = recordErrors(page);
      await page.goto(fileUrl(file));
      await page.waitForFunction(() => document.querySelector('#svgbox svg'), null, { timeout: 30000 });

      const info = await page.evaluate(() => {
        const meta = window.__PCB__.meta;
        return {
          embed: window.__EMBED__,
          overlay: !!document.querySelector('#svgbox svg .velk-overlay'),
          stat: document.getElementById('stat').textContent,
          tracks: meta.track_count,
          named: Object.entries(meta.net_names).filter(([id, n]) => id !== '0' && n !== ''),
          rows: [...document.querySelectorAll('#netlist .netrow')].map((r) => [r.dataset.net, r.textContent]),
          empty: document.querySelector('#netlist > .mut')?.textContent ?? null,
          header: getComputedStyle(document.querySelector('header.app')).display,
        };
      });
      assert.equal(info.embed, true);
      assert.equal(info.overlay, true);
      assert.equal(info.header, 'none');
      assert.equal(info.stat, `${comps} components · ${info.tracks} tracks · ${nets} nets`);
      const collator = new Intl.Collator();
      const want = info.named.sort((a, b) => collator.compare(a[1], b[1]));
      assert.deepEqual(info.rows, want);
      if (want.length === 0) assert.equal(info.empty, 'no named nets');

      // Click real traces and pads: each lights exactly its net's overlay items.
      const traces = await hittable(page, 'trace', 2);
      const pads = await hittable(page, 'pad', 2);
      // Items under the side panel or covered by others are not found; a
      // board with a fair number of them must still offer some.
      const counts = await page.evaluate(() => ({
        traces: document.querySelectorAll('#svgbox .velk-overlay line.ov-trace:not([data-net="0"])').length,
        pads: document.querySelectorAll('#svgbox .velk-overlay .velk-pad:not([data-net="0"])').length,
      }));
      if (counts.traces >= 10) assert.ok(traces.length > 0, 'a track of the board can be clicked');
      if (counts.pads >= 10) assert.ok(pads.length > 0, 'a pad of the board can be clicked');
      const targets = [...traces, ...pads];
      for (const tg of targets) {
        await page.mouse.click(tg.x, tg.y);
        const s = await page.evaluate((net) => {
          const svg = document.querySelector('#svgbox svg');
          const lit = [...svg.querySelectorAll('.hl')];
          const of = [...svg.querySelectorAll('.velk-overlay [data-net]')].filter((e) => e.getAttribute('data-net') === net);
          return { same: lit.length === of.length && of.every((e) => e.classList.contains('hl')), n: of.length, chip: document.getElementById('netchip').textContent };
        }, tg.net);
        assert.ok(s.same, `net ${tg.net}`);
        assert.match(s.chip, new RegExp(`· ${s.n} items$`));
        await page.mouse.click(tg.x, tg.y);
        assert.equal(await page.$$eval('#svgbox svg .hl', (l) => l.length), 0);
        if (tg.ref != null) {
          await page.mouse.move(tg.x + 0.2, tg.y + 0.2);
          const ref = await page.$eval('#card .ci-ref', (e) => e.textContent);
          assert.ok(ref.startsWith(`${tg.ref} · pad `), ref);
        }
      }
      assert.deepEqual(requests, [], 'the embed page makes no request');
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});
