// The viewer's behaviour on a small fixture board mounted into a real embed
// page: layers, nets, pan and zoom, hover cards, clicks, side flip, toasts,
// tooltips, cross-probing through a parent frame and markup hygiene.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launch, tempDir, embedPage, fileUrl, toScreen, viewBox, near, recordErrors, DEMOS_DIR } from './helpers.mjs';
import { svg as fixtureSvg, meta as fixtureMeta, points } from './fixture.mjs';

let browser;
let dir;
let pageFile;

before(async () => {
  browser = await launch();
  dir = tempDir();
  pageFile = embedPage(path.join(DEMOS_DIR, 'video/video.kicad_pcb'), dir).file;
});
after(async () => {
  await browser?.close();
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

// A page showing the fixture board. Options: viewport, clock (install a fake
// clock before the page's scripts run).
async function openFixture({ width = 1000, height = 700, clock = false } = {}) {
  const page = await browser.newPage({ viewport: { width, height } });
  const errors = recordErrors(page);
  if (clock) await page.clock.install();
  await page.goto(fileUrl(pageFile));
  await page.evaluate(([s, m]) => window.VelkPcb.mount(s, m), [fixtureSvg, fixtureMeta]);
  return { page, errors };
}

async function clickBoard(page, pt, opts) {
  const p = await toScreen(page, pt);
  await page.mouse.click(p.x, p.y, opts);
}

// Overlay elements with class hl, and those of one net, as sorted outerHTML.
async function litState(page, net) {
  return page.evaluate((n) => {
    const svg = document.querySelector('#svgbox svg');
    const show = (els) => [...els].map((e) => e.outerHTML.slice(0, 90)).sort();
    return {
      lit: show(svg.querySelectorAll('.hl')),
      net: n == null ? [] : show(svg.querySelectorAll(`.velk-overlay [data-net="${n}"]`)),
      dim: svg.classList.contains('dim'),
      chip: document.getElementById('netchip').textContent,
      chipShown: getComputedStyle(document.getElementById('netchip')).display !== 'none',
      sel: [...document.querySelectorAll('#netlist .netrow.sel')].map((r) => r.dataset.net),
    };
  }, net);
}

describe('mounting', () => {
  test('builds the layer panel, net list and statistics from the metadata', async () => {
    const { page, errors } = await openFixture();
    const info = await page.evaluate(() => ({
      rows: [...document.querySelectorAll('#layers .lyr')].map((r) => [
        r.dataset.key,
        r.querySelector('.lyr-name').textContent,
        r.querySelector('input').checked,
      ]),
      sideButtons: [...document.querySelectorAll('#sidebtns .sidebtn')].map((b) => [b.textContent, b.dataset.side, b.classList.contains('on')]),
      nets: [...document.querySelectorAll('#netlist .netrow')].map((r) => [r.dataset.net, r.textContent]),
      stat: document.getElementById('stat').textContent,
      hdrMeta: document.getElementById('hdr-meta').textContent,
      hdrName: document.getElementById('hdr-name').textContent,
      crtydF: document.querySelector('.velk-layer-crtydF').style.display,
      silkF: document.querySelector('.velk-layer-silkF').style.display,
      size: [document.querySelector('#svgbox svg').getAttribute('width'), document.querySelector('#svgbox svg').style.width],
      vb: document.querySelector('#svgbox svg').getAttribute('viewBox'),
    }));
    assert.deepEqual(info.rows, [
      ['copperF', 'Copper · Top', true],
      ['copperIn1', 'Copper · In1', true],
      ['copperIn2', 'Copper · In2', true],
      ['copperB', 'Copper · Bot', true],
      ['maskF', 'Mask · Top', true],
      ['maskB', 'Mask · Bot', true],
      ['silkF', 'Silk · Top', true],
      ['silkB', 'Silk · Bot', true],
      ['fabF', 'Fab · Top', true],
      ['fabB', 'Fab · Bot', true],
      ['crtydF', 'Courtyard · Top', false],
      ['crtydB', 'Courtyard · Bot', false],
      ['edge', 'Board edge', true],
    ]);
    assert.deepEqual(info.sideButtons, [['Top', 'top', true], ['Bottom', 'bottom', false]]);
    // Net 0 and nets without a name are not listed; names are shown as text.
    assert.deepEqual(info.nets, [['1', 'GND'], ['2', 'SIG</script>"x'], ['3', 'VCC']]);
    assert.equal(info.stat, '2 components · 3 tracks · 5 nets');
    assert.equal(info.hdrMeta, info.stat);
    assert.equal(info.hdrName, 'Board');
    assert.equal(info.crtydF, 'none');
    assert.equal(info.silkF, '');
    assert.deepEqual(info.size, [null, '100%']);
    assert.equal(info.vb, '-1 -1 42 32');
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('an empty net list, missing metadata and markup without an svg', async () => {
    const { page } = await openFixture();
    const r = await page.evaluate(([s]) => {
      window.VelkPcb.mount(s.replace(/data-net="\d"/g, 'data-net="0"'), undefined);
      const a = {
        nets: document.getElementById('netlist').innerHTML,
        stat: document.getElementById('stat').textContent,
        rows: document.querySelectorAll('#layers .lyr').length,
      };
      window.VelkPcb.mount('<p class="x">not a drawing</p>', {});
      a.box = document.getElementById('svgbox').innerHTML;
      return a;
    }, [fixtureSvg]);
    assert.equal(r.nets, '<span class="mut">no named nets</span>');
    assert.equal(r.stat, '0 components · 0 tracks · 0 nets');
    assert.equal(r.rows, 11, 'no inner layers without metadata');
    assert.equal(r.box, '<p class="x">not a drawing</p>');
    await page.close();
  });

  test('fits the overlay of a base/fit document onto the foreign base drawing', async () => {
    const { page } = await openFixture();
    const t = await page.evaluate(() => {
      window.VelkPcb.mount(
        '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 612 792"><g class="velk-base"><rect x="6" y="100" width="600" height="300"/></g>' +
          '<g class="velk-fit"><g class="velk-overlay"><rect x="10" y="20" width="40" height="30" fill="transparent"/></g></g></svg>',
        {},
      );
      return document.querySelector('.velk-fit').getAttribute('transform');
    });
    // s = min(600/40, 300/30) = 10; tx = 6 + (600 - 400)/2 - 100; ty = 100 + 0 - 200.
    assert.equal(t, 'translate(6 -100) scale(10)');
    await page.close();
  });
});

describe('pan and zoom', () => {
  // Board point under a screen point, through the SVG's real transform.
  const boardAt = (page, x, y) =>
    page.evaluate(([x, y]) => {
      const m = document.querySelector('#svgbox svg').getScreenCTM().inverse();
      return [m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f];
    }, [x, y]);

  test('wheel zooms by 1.12 and 0.893 about the pointer, within 8x and 1/200', async () => {
    const { page } = await openFixture();
    const px = 300, py = 250;
    await page.mouse.move(px, py);
    const cases = [
      { dx: 0, dy: 100, factor: 1.12 },
      { dx: 0, dy: -100, factor: 0.893 },
      { dx: 80, dy: 0, factor: 0.893 }, // no vertical movement: zoom in
    ];
    for (const c of cases) {
      const before = await viewBox(page);
      const anchor = await boardAt(page, px, py);
      await page.mouse.wheel(c.dx, c.dy);
      const afterVb = await viewBox(page);
      assert.ok(near(afterVb[2], before[2] * c.factor), `width ${afterVb[2]} for ${JSON.stringify(c)}`);
      assert.ok(near(afterVb[3] / afterVb[2], before[3] / before[2]), 'aspect kept');
      // The browser's matrices are single precision: allow 1e-5 of the view.
      const still = await boardAt(page, px, py);
      const eps = 1e-5 * afterVb[2];
      assert.ok(Math.abs(still[0] - anchor[0]) < eps && Math.abs(still[1] - anchor[1]) < eps, `point under pointer moved: ${anchor} -> ${still}`);
    }
    for (let i = 0; i < 60; i++) await page.mouse.wheel(0, 100);
    assert.ok(near((await viewBox(page))[2], 42 * 8), 'zoom out stops at 8x');
    for (let i = 0; i < 120; i++) await page.mouse.wheel(0, -100);
    assert.ok(near((await viewBox(page))[2], 42 / 200), 'zoom in stops at 1/200');
    await page.click('#fitbtn');
    assert.deepEqual(await viewBox(page), [-1, -1, 42, 32]);
    await page.close();
  });

  test('a drag pans with the pointer; up to 4 px of movement is still a click', async () => {
    const { page } = await openFixture();
    const t = await toScreen(page, points.trace2);

    // 3 + 1 = 4 px: a click on the trace, which lights its net.
    await page.mouse.move(t.x, t.y);
    await page.mouse.down();
    await page.mouse.move(t.x + 3, t.y + 1);
    await page.mouse.move(t.x, t.y);
    await page.mouse.up();
    assert.deepEqual((await litState(page, '2')).sel, ['2']);
    await clickBoard(page, points.trace2); // unpin
    assert.equal((await litState(page)).lit.length, 0);

    // 30 px right, 10 down: the board follows the pointer, no net lights.
    const before = await viewBox(page);
    const pxPerMm = await page.evaluate(() => document.querySelector('#svgbox svg').getScreenCTM().a);
    await page.mouse.move(t.x, t.y);
    await page.mouse.down();
    await page.mouse.move(t.x + 15, t.y + 5, { steps: 3 });
    await page.mouse.move(t.x + 30, t.y + 10, { steps: 3 });
    await page.mouse.up();
    const vb = await viewBox(page);
    const eps = 1e-5;
    assert.ok(near(vb[0], before[0] - 30 / pxPerMm, eps) && near(vb[1], before[1] - 10 / pxPerMm, eps), `pan ${before} -> ${vb}`);
    assert.deepEqual(vb.slice(2), before.slice(2));
    const s = await litState(page);
    assert.equal(s.lit.length, 0, 'the end of a drag is not a click');
    assert.equal(s.dim, false);

    // The next press clears the panned mark: a plain click works again.
    const t2 = await toScreen(page, points.trace2);
    await page.mouse.click(t2.x, t2.y);
    assert.deepEqual((await litState(page, '2')).sel, ['2']);
    await page.close();
  });
});

describe('nets', () => {
  test('clicks light exactly the overlay items of a net and clear again', async () => {
    const { page, errors } = await openFixture();
    const cases = [
      { at: points.trace2, net: '2', chip: 'netSIG</script>"x · 2 items' },
      { at: points.zone1, net: '1', chip: 'netGND · 4 items' },
      { at: points.via, net: '1', chip: 'netGND · 4 items' },
      { at: points.padR1_1, net: '3', chip: 'netVCC · 2 items' },
    ];
    for (const c of cases) {
      await clickBoard(page, c.at);
      const s = await litState(page, c.net);
      assert.deepEqual(s.lit, s.net, `net ${c.net}`);
      assert.ok(s.dim && s.chipShown);
      assert.equal(s.chip, c.chip);
      assert.deepEqual(s.sel, [c.net]);
      await clickBoard(page, c.at);
      const off = await litState(page);
      assert.deepEqual(off.lit, [], 'a second click clears');
      assert.equal(off.dim, false);
      assert.equal(off.chipShown, false);
      assert.deepEqual(off.sel, []);
    }
    // A lit net fades the drawing and paints the net in its own colour.
    await clickBoard(page, points.trace2);
    const look = await page.evaluate(() => ({
      layer: getComputedStyle(document.querySelector('.velk-layer-copperF')).opacity,
      far: getComputedStyle(document.querySelector('.velk-layer-copperB')).opacity,
      stroke: getComputedStyle(document.querySelector('.ov-trace.hl')).stroke,
      pad: getComputedStyle(document.querySelector('.velk-pad.hl .pad-body')).fill,
      other: getComputedStyle(document.querySelector('.ov-trace:not(.hl)')).stroke,
    }));
    assert.deepEqual(look, { layer: '0.16', far: '0.16', stroke: 'rgb(200, 52, 52)', pad: 'rgb(200, 52, 52)', other: 'rgba(0, 0, 0, 0)' });
    // Empty space unpins and clears.
    await clickBoard(page, points.empty);
    assert.deepEqual((await litState(page)).lit, []);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('net list rows toggle like board clicks; highlightNet("0") and ("") clear', async () => {
    const { page } = await openFixture();
    await page.click('#netlist .netrow[data-net="3"]');
    let s = await litState(page, '3');
    assert.deepEqual(s.lit, s.net);
    await page.click('#netlist .netrow[data-net="1"]');
    s = await litState(page, '1');
    assert.deepEqual(s.lit, s.net, 'another row moves the pin');
    await page.click('#netlist .netrow[data-net="1"]');
    assert.deepEqual((await litState(page)).lit, []);

    for (const arg of ['0', '', null]) {
      await page.evaluate(() => window.VelkPcb.highlightNet('2'));
      assert.equal((await litState(page)).lit.length, 2);
      await page.evaluate((a) => window.VelkPcb.highlightNet(a), arg);
      const off = await litState(page);
      assert.deepEqual(off.lit, [], `highlightNet(${JSON.stringify(arg)})`);
      assert.equal(off.dim, false);
    }
    await page.evaluate(() => window.VelkPcb.highlightNet(4));
    assert.equal((await litState(page)).chip, 'net(unnamed) · 0 items');
    await page.close();
  });

  test('runCmd: net, clear (keeps a pinned net), fit, toast and unknown actions', async () => {
    const { page } = await openFixture();
    const toasts = () => page.$$eval('#toasts .toast:not(.out) .tmsg', (els) => els.map((e) => e.textContent));
    await page.evaluate(() => window.VelkPcb.runCmd({ action: 'net' }));
    await page.evaluate(() => window.VelkPcb.runCmd({ action: 'net', arg: '' }));
    await page.evaluate(() => window.VelkPcb.runCmd({ action: 'bogus', arg: 'x' }));
    await page.evaluate(() => window.VelkPcb.runCmd(null));
    assert.deepEqual(await toasts(), []);
    await page.evaluate(() => window.VelkPcb.runCmd({ action: 'net', arg: 'VCC' }));
    let s = await litState(page, '3');
    assert.deepEqual(s.lit, s.net, 'a net name stands for its number');
    await page.evaluate(() => window.VelkPcb.runCmd({ action: 'net', arg: '1' }));
    assert.equal((await litState(page)).lit.length, 4);
    await page.evaluate(() => window.VelkPcb.runCmd({ action: 'clear' }));
    assert.deepEqual((await litState(page)).lit, [], 'an unpinned net clears');

    await clickBoard(page, points.trace2);
    await page.evaluate(() => window.VelkPcb.runCmd({ action: 'clear' }));
    assert.equal((await litState(page)).lit.length, 2, 'the pinned net stays lit');

    await page.mouse.move(400, 300);
    await page.mouse.wheel(0, -300);
    await page.evaluate(() => window.VelkPcb.runCmd({ action: 'fit' }));
    assert.deepEqual(await viewBox(page), [-1, -1, 42, 32]);
    await page.evaluate(() => window.VelkPcb.runCmd({ action: 'toast', arg: 'hello', type: 'success' }));
    assert.deepEqual(await toasts(), ['Cleared', 'Cleared', 'Fit to view', 'hello']);
    await page.close();
  });
});

describe('hover cards', () => {
  async function hover(page, pt) {
    const p = await toScreen(page, pt);
    await page.mouse.move(p.x, p.y);
    return page.evaluate(() => {
      const card = document.getElementById('card');
      return {
        shown: getComputedStyle(card).display !== 'none',
        ref: card.querySelector('.ci-ref')?.textContent,
        val: card.querySelector('.ci-val')?.textContent,
        rows: [...card.querySelectorAll('.ci-row')].map((r) => [r.querySelector('.ci-k').textContent, r.querySelector('.ci-v').textContent]),
        enrich: card.querySelector('#ci-enrich')?.textContent,
        hl: [...document.querySelectorAll('.pad-hl')].map((e) => `${e.getAttribute('class')} ${e.dataset.ref ?? ''}${e.dataset.pad ?? ''}`),
        lit: document.querySelectorAll('.hl').length,
        left: parseFloat(card.style.left),
        top: parseFloat(card.style.top),
        width: card.offsetWidth,
      };
    });
  }

  test('pads and vias show their cards; empty space hides them; nets stay dark', async () => {
    const { page, errors } = await openFixture();
    let c = await hover(page, points.padU1_1);
    assert.equal(c.shown, true);
    assert.equal(c.ref, 'U1 · pad 1');
    assert.equal(c.val, 'LM358 & co');
    assert.deepEqual(c.rows, [
      ['net', 'SIG</script>"x'],
      ['pad', '1.500×1.000 · rect · top'],
      ['mpn', 'LM358DR'],
      ['lcsc', 'C7950'],
    ]);
    assert.equal(c.enrich, 'enrichment unavailable', 'embed mode has no enrichment');
    assert.deepEqual(c.hl, ['velk-pad pad-hl U11']);
    assert.equal(c.lit, 0, 'hover never lights a net');

    c = await hover(page, [30.5, 20]);
    assert.equal(c.ref, 'R"1 · pad 2');
    assert.deepEqual(c.rows, [['net', '(no net)'], ['pad', '1.000×1.000 · circle · bottom']]);
    assert.equal(c.enrich, '', 'no part number: no enrichment block text');

    c = await hover(page, points.via);
    assert.equal(c.ref, 'via');
    assert.deepEqual(c.rows, [['net', 'GND']]);
    assert.deepEqual(c.hl, ['velk-via pad-hl ']);

    c = await hover(page, points.trace2);
    assert.equal(c.shown, false, 'traces have no card');
    assert.deepEqual(c.hl, []);
    await page.mouse.move(5, 5);
    assert.equal((await hover(page, points.empty)).shown, false);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('the card stays inside the window near its right and bottom edges', async () => {
    const { page } = await openFixture();
    // Zoom so that pad U1-1 sits near the bottom right corner.
    await page.evaluate(() => {
      const svg = document.querySelector('#svgbox svg');
      svg.setAttribute('viewBox', '-20 -20 30 30');
    });
    const p = await toScreen(page, points.padU1_1);
    assert.ok(p.x > 800 && p.y > 550, `pad at ${p.x},${p.y}`);
    await page.mouse.move(p.x, p.y);
    const c = await page.evaluate(() => {
      const r = document.getElementById('card').getBoundingClientRect();
      return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
    });
    assert.ok(near(c.right, p.x - 14, 0.01), `card right ${c.right} vs pointer ${p.x}`);
    assert.ok(near(c.bottom, p.y - 14, 0.01), `card bottom ${c.bottom} vs pointer ${p.y}`);
    await page.close();
  });
});

describe('layers and sides', () => {
  const stackState = (page) =>
    page.evaluate(() => {
      const flip = document.querySelector('.velk-flip');
      const key = (g) => (g.getAttribute('class') || '').replace('velk-layer-', '');
      const op = {};
      for (const g of flip.children) if (g.getAttribute('class').startsWith('velk-layer-')) op[key(g)] = g.style.opacity;
      return {
        order: [...flip.children].map(key),
        transform: flip.getAttribute('transform'),
        op,
        raised: [...document.querySelectorAll('#layers .lyr.raised')].map((r) => r.dataset.key),
        on: [...document.querySelectorAll('#sidebtns .sidebtn.on')].map((b) => b.dataset.side),
      };
    });

  test('top and bottom views restack, mirror and fade the far side', async () => {
    const { page } = await openFixture();
    let s = await stackState(page);
    assert.deepEqual(s.order, ['maskB', 'copperB', 'silkB', 'fabB', 'crtydB', 'copperIn2', 'copperIn1', 'maskF', 'copperF', 'silkF', 'fabF', 'crtydF', 'edge', 'velk-overlay']);
    assert.equal(s.transform, null);
    assert.deepEqual(s.op, { maskB: '0.28', copperB: '0.28', silkB: '0.28', fabB: '0.28', crtydB: '0.28', copperIn2: '0.28', copperIn1: '0.28', maskF: '1', copperF: '1', silkF: '1', fabF: '1', crtydF: '1', edge: '' });

    await page.click('#sidebtns .sidebtn[data-side="bottom"]');
    s = await stackState(page);
    assert.deepEqual(s.order, ['maskF', 'copperF', 'silkF', 'fabF', 'crtydF', 'copperIn1', 'copperIn2', 'maskB', 'copperB', 'silkB', 'fabB', 'crtydB', 'edge', 'velk-overlay']);
    assert.equal(s.transform, 'translate(40 0) scale(-1 1)');
    assert.equal(s.op.copperF, '0.28');
    assert.equal(s.op.copperB, '1');
    assert.equal(s.op.copperIn1, '0.28');
    assert.deepEqual(s.on, ['bottom']);

    // The mirrored overlay still answers clicks where its copper is drawn.
    const p = await toScreen(page, points.trace3, '.velk-flip');
    const q = await toScreen(page, points.trace3);
    assert.ok(Math.abs(p.x - q.x) > 50, 'the board is mirrored');
    await page.mouse.click(p.x, p.y);
    assert.deepEqual((await litState(page, '3')).sel, ['3']);

    await page.click('#sidebtns .sidebtn[data-side="top"]');
    s = await stackState(page);
    assert.equal(s.transform, null);
    assert.deepEqual(s.on, ['top']);
    await page.close();
  });

  test('raising copper layers sets the opacities of the layers in front', async () => {
    const { page } = await openFixture();
    const raise = (key) => page.click(`#layers .lyr-name[data-raise="${key}"]`);
    await raise('copperIn2');
    let s = await stackState(page);
    assert.equal(s.order.at(-2), 'copperIn2');
    assert.equal(s.order.at(-1), 'velk-overlay');
    assert.deepEqual([s.op.copperF, s.op.copperIn1, s.op.copperIn2, s.op.copperB], ['0.28', '0.28', '1', '0.28']);
    assert.deepEqual(s.raised, ['copperIn2']);
    assert.ok((await page.$eval('#layers .lyr.raised .lyr-name', (e) => getComputedStyle(e, '::after').content)).includes('↑'));

    await raise('copperIn2'); // again: the side's normal stack
    s = await stackState(page);
    assert.deepEqual([s.op.copperF, s.op.copperIn1, s.op.copperIn2, s.op.copperB], ['1', '0.28', '0.28', '0.28']);
    assert.deepEqual(s.raised, []);
    assert.equal(s.order.at(-2), 'edge');

    await page.click('#sidebtns .sidebtn[data-side="bottom"]');
    await raise('copperIn1');
    s = await stackState(page);
    assert.deepEqual([s.op.copperB, s.op.copperIn2, s.op.copperIn1], ['0.28', '0.28', '1']);
    await raise('copperB');
    s = await stackState(page);
    assert.deepEqual(s.raised, ['copperB'], 'one raised layer at a time');
    assert.equal(s.op.copperB, '1');

    // A hidden non-copper layer comes back on top, ticked, without opacity games.
    await raise('crtydF');
    s = await stackState(page);
    assert.equal(s.order.at(-2), 'crtydF');
    assert.equal(await page.$eval('#layers input[data-layer="crtydF"]', (e) => e.checked), true);
    assert.equal(await page.$eval('.velk-layer-crtydF', (e) => e.style.display), '');
    await page.close();
  });

  test('check boxes hide and show their groups, also without a flip group', async () => {
    const { page } = await openFixture();
    await page.click('#layers input[data-layer="silkF"]');
    assert.equal(await page.$eval('.velk-layer-silkF', (e) => getComputedStyle(e).display), 'none');
    await page.click('#layers input[data-layer="silkF"]');
    assert.equal(await page.$eval('.velk-layer-silkF', (e) => getComputedStyle(e).display), 'inline');
    // Without .velk-flip: side buttons and raising do nothing, boxes still work.
    await page.evaluate(([s, m]) => window.VelkPcb.mount(s.replace('class="velk-flip"', 'class="plain"'), m), [fixtureSvg, fixtureMeta]);
    await page.click('#sidebtns .sidebtn[data-side="bottom"]');
    await page.click('#layers .lyr-name[data-raise="copperIn1"]');
    assert.equal(await page.$eval('.plain', (e) => e.getAttribute('transform')), null);
    assert.equal(await page.$$eval('#layers .lyr.raised', (r) => r.length), 0);
    await page.click('#layers input[data-layer="edge"]');
    assert.equal(await page.$eval('.velk-layer-edge', (e) => getComputedStyle(e).display), 'none');
    await page.close();
  });
});

describe('cross-probing', () => {
  // A parent page framing the embed page; it records the messages it gets.
  async function openFramed() {
    const parent = path.join(dir, 'host.html');
    fs.writeFileSync(
      parent,
      `<!doctype html><meta charset="utf-8"><body style="margin:0"><iframe id="f" src="${path.basename(pageFile)}" style="border:0;width:900px;height:600px"></iframe>` +
        '<script>window.got=[];addEventListener("message",e=>{if(e.source===document.getElementById("f").contentWindow)got.push(e.data)});</script>',
    );
    const page = await browser.newPage({ viewport: { width: 1000, height: 700 } });
    await page.goto(fileUrl(parent));
    const frame = page.frame({ url: /pcbview\.html$/ });
    await frame.waitForFunction(() => window.VelkPcb && document.querySelector('#svgbox svg'));
    await frame.evaluate(([s, m]) => window.VelkPcb.mount(s, m), [fixtureSvg, fixtureMeta]);
    return { page, frame };
  }

  test('clicks tell the parent which component was hit, or that space was clicked', async () => {
    const { page, frame } = await openFramed();
    const click = async (pt) => {
      const p = await toScreen(page, pt, null, frame);
      await page.mouse.click(p.x, p.y); // the frame sits at (0, 0) of the page
    };
    await click(points.padU1_1);
    await click(points.trace3); // no component: nothing sent
    await click(points.padR1_1);
    await click(points.empty);
    // postMessage is delivered asynchronously: wait for the last one.
    await page.waitForFunction(() => (window.got || []).length >= 3, null, { timeout: 5000 })
      .catch(() => {});
    assert.deepEqual(await page.evaluate(() => window.got), [
      { velkXprobe: true, ref: 'U1' },
      { velkXprobe: true, ref: 'R"1' },
      { velkXprobe: true, clear: true },
    ]);
    await page.close();
  });

  test('a posted reference outlines and frames the component; clear removes it', async () => {
    const { page, frame } = await openFramed();
    const post = (msg) => page.evaluate((m) => document.getElementById('f').contentWindow.postMessage(m, '*'), msg);
    const state = () =>
      frame.evaluate(() => ({
        xhl: [...document.querySelectorAll('.comp-xhl')].map((e) => `${e.getAttribute('class').split(' ')[0]}:${e.dataset.ref}${e.dataset.pad}`),
        vb: document.querySelector('#svgbox svg').getAttribute('viewBox').split(' ').map(Number),
        px: [document.querySelector('#svgbox svg').clientWidth, document.querySelector('#svgbox svg').clientHeight],
        stroke: document.querySelector('.comp-xhl .pad-body') && getComputedStyle(document.querySelector('.comp-xhl .pad-body')).stroke,
      }));
    await post({ ref: 'U1' }); // not a cross-probe message
    await post({ velkXprobe: 'yes', ref: 'U1' });
    await frame.waitForTimeout(50);
    assert.deepEqual((await state()).xhl, []);

    await post({ velkXprobe: true, ref: 'U1' });
    await frame.waitForFunction(() => document.querySelector('.comp-xhl'));
    let s = await state();
    assert.deepEqual(s.xhl, ['velk-pad:U11', 'velk-pad:U12']);
    assert.equal(s.stroke, 'rgb(0, 230, 220)');
    // Pads span x 8.25..11.75, y 8.5..11.5: centre (10, 10), span 3.5 * 3.2.
    const a = s.px[0] / s.px[1];
    const span = 3.5 * 3.2;
    const [w, h] = a >= 1 ? [span * a, span] : [span, span / a];
    const want = [10 - w / 2, 10 - h / 2, w, h];
    s.vb.forEach((v, i) => assert.ok(near(v, want[i], 1e-6), `viewBox ${s.vb} want ${want}`));

    // A reference with a quote; its pads are smaller than 8 mm * 3.2.
    await post({ velkXprobe: true, ref: 'R"1' });
    await frame.waitForFunction(() => document.querySelector('[data-ref=\'R"1\'].comp-xhl'));
    s = await state();
    assert.deepEqual(s.xhl, ['velk-pad:R"11', 'velk-pad:R"12']);
    const w2 = a >= 1 ? 8 * a : 8;
    assert.ok(near(s.vb[2], w2, 1e-6), `minimum span 8: ${s.vb}`);
    assert.ok(near(s.vb[0] + s.vb[2] / 2, 30), 'centred on the component');

    // clear is tested before ref; a message never comes back to the parent.
    await post({ velkXprobe: true, clear: true, ref: 'U1' });
    await frame.waitForFunction(() => !document.querySelector('.comp-xhl'));
    await post({ velkXprobe: true, ref: 'NOPE' });
    await frame.waitForTimeout(50);
    assert.deepEqual((await state()).xhl, []);
    assert.deepEqual(await page.evaluate(() => window.got), []);
    await page.close();
  });

  test('an unframed page posts nothing', async () => {
    const { page } = await openFixture();
    await page.evaluate(() => {
      window.got = [];
      addEventListener('message', (e) => window.got.push(e.data));
    });
    await clickBoard(page, points.padU1_1);
    await clickBoard(page, points.empty);
    await page.waitForTimeout(50);
    assert.deepEqual(await page.evaluate(() => window.got), []);
    await page.close();
  });
});

describe('toasts and tooltips', () => {
  const toastState = (page) =>
    page.$$eval('#toasts .toast', (els) => els.map((e) => [e.className, e.querySelector('.tmsg').textContent, e.querySelector('svg.ti path').getAttribute('d')]));

  test('at most four toasts; they leave after 4 s, errors stay until clicked', async () => {
    const { page } = await openFixture({ clock: true });
    await page.evaluate(() => {
      const T = window.VelkPcb.toast;
      T('one');
      T('two <b>bold</b>', 'success');
      T('three', 'error');
      T('four', 'weird kind');
      T('', 'error'); // nothing
      T('five', 'constructor');
    });
    let s = await toastState(page);
    assert.deepEqual(s, [
      ['toast success', 'two <b>bold</b>', 'M20 6 9 17l-5-5'],
      ['toast error', 'three', 'M18 6 6 18M6 6l12 12'],
      ['toast', 'four', 'M12 8h.01M11 12h1v4h1'],
      ['toast constructor', 'five', 'M12 8h.01M11 12h1v4h1'],
    ]);
    await page.clock.runFor(4300);
    s = await toastState(page);
    assert.deepEqual(s.map((t) => t[1]), ['three'], 'only the error toast is left');
    await page.click('#toasts .toast.error');
    await page.clock.runFor(250);
    assert.deepEqual(await toastState(page), []);
    await page.close();
  });

  test('tooltips appear after 600 ms beside the pointer and hide on a press', async () => {
    const { page } = await openFixture({ clock: true });
    const box = await page.$eval('#fitbtn', (e) => e.getBoundingClientRect().toJSON());
    await page.mouse.move(box.x + 5, box.y + 5);
    await page.clock.runFor(500);
    assert.equal(await page.$('#tt.show'), null);
    await page.clock.runFor(200);
    const tt = await page.$eval('#tt', (e) => ({ text: e.textContent, cls: e.className, r: e.getBoundingClientRect().toJSON() }));
    assert.equal(tt.text, 'Zoom to fit the entire board');
    assert.equal(tt.cls, 'show');
    // The fit button sits at the right edge: the tip flips to the left.
    assert.ok(near(tt.r.right, box.x + 5 - 14, 0.01) || tt.r.left >= 8, JSON.stringify(tt.r));
    assert.ok(tt.r.right <= 1000 - 8 + 0.01);
    await page.mouse.down();
    assert.equal(await page.$('#tt.show'), null);
    await page.mouse.up();
    await page.close();
  });
});

describe('chrome', () => {
  test('embed mode never shows the header; a 620 px window hides the panels', async () => {
    const { page } = await openFixture();
    const chrome = () =>
      page.evaluate(() => ({
        body: document.body.classList.contains('chrome'),
        header: getComputedStyle(document.querySelector('header.app')).display,
        side: getComputedStyle(document.getElementById('side')).display,
        stat: getComputedStyle(document.getElementById('stat')).display,
        boxTop: document.getElementById('svgbox').getBoundingClientRect().top,
      }));
    assert.deepEqual(await chrome(), { body: false, header: 'none', side: 'flex', stat: 'block', boxTop: 0 });
    await page.setViewportSize({ width: 620, height: 700 });
    await page.waitForFunction(() => getComputedStyle(document.getElementById('side')).display === 'none');
    assert.deepEqual(await chrome(), { body: false, header: 'none', side: 'none', stat: 'none', boxTop: 0 });
    await page.setViewportSize({ width: 621, height: 700 });
    await page.waitForFunction(() => getComputedStyle(document.getElementById('side')).display === 'flex');
    await page.close();
  });
});

describe('markup hygiene', () => {
  test('scripts, handlers and javascript: links are dropped; drawing and data stay', async () => {
    const { page, errors } = await openFixture();
    const hostile =
      '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 40 30" onload="window.pwned=1">' +
      '<script>window.pwned=2</script><script href="data:text/javascript,window.pwned=3"></script>' +
      '<foreignObject width="10" height="10"><iframe src="javascript:parent.pwned=4"></iframe><div onmouseover="window.pwned=5">x</div></foreignObject>' +
      '<g class="velk-overlay"><g class="velk-pad" data-net="1" data-ref="U1" data-pad="1" data-side="F" style="--hlc:#c83434" ONCLICK="window.pwned=6">' +
      '<rect class="pad-body" x="5" y="5" width="10" height="10" fill="transparent" onmouseover="window.pwned=7"/></g></g>' +
      '<a href="javascript:window.pwned=8"><rect id="l1" x="20" y="5" width="5" height="5" fill="red"/></a>' +
      '<a xlink:href=" java\tscript:window.pwned=9"><rect id="l2" x="26" y="5" width="5" height="5"/></a>' +
      '<a href="#frag"><rect id="l3" x="32" y="5" width="5" height="5"/></a>' +
      '<rect id="anim" x="0" y="20" width="5" height="5"><set attributeName="onclick" to="window.pwned=10"/><animate attributeName="href" values="javascript:1"/><animate attributeName="x" from="0" to="1" dur="1s"/></rect>' +
      '<image href="x.png" onerror="window.pwned=11" width="1" height="1"/>' +
      '<img src="x" onerror="window.pwned=12">' +
      '</svg>';
    await page.evaluate((s) => window.VelkPcb.mount(s, { net_names: { 1: 'GND' }, components: [] }), hostile);
    // Give event handlers every chance: hover and click everything.
    for (const [x, y] of [[10, 10], [22, 7], [28, 7], [2, 22], [1, 1]]) await clickBoard(page, [x, y]);
    await page.waitForTimeout(100);
    const r = await page.evaluate(() => {
      const box = document.getElementById('svgbox');
      const attrs = [...box.querySelectorAll('*')].flatMap((e) => [...e.attributes].map((a) => a.name));
      return {
        pwned: window.pwned ?? null,
        scripts: box.querySelectorAll('script, foreignObject, iframe').length,
        handlers: attrs.filter((n) => /^on/i.test(n)),
        l1: document.getElementById('l1').parentElement.getAttribute('href'),
        l2: document.getElementById('l2').parentElement.getAttribute('xlink:href'),
        l3: document.getElementById('l3').parentElement.getAttribute('href'),
        anim: [...document.querySelectorAll('#anim > *')].map((e) => e.getAttribute('attributeName')),
        pad: document.querySelector('.velk-pad').outerHTML,
      };
    });
    assert.equal(r.pwned, null);
    assert.equal(r.scripts, 0);
    assert.deepEqual(r.handlers, []);
    assert.equal(r.l1, null);
    assert.equal(r.l2, null);
    assert.equal(r.l3, '#frag');
    assert.deepEqual(r.anim, ['x']);
    assert.match(r.pad, /^<g class="velk-pad[^"]*" data-net="1" data-ref="U1" data-pad="1" data-side="F" style="--hlc:#c83434">/);
    assert.deepEqual(errors.filter((e) => !/ERR_FILE_NOT_FOUND|Failed to load resource/.test(e)), []);
    await page.close();
  });

  test('card, chip and list texts are escaped', async () => {
    const { page } = await openFixture();
    const m = structuredClone(fixtureMeta);
    m.net_names['2'] = '<img src=x onerror="window.pwned=1">';
    m.components[0].value = '<b onmouseover="window.pwned=2">v</b>';
    await page.evaluate(([s, mm]) => window.VelkPcb.mount(s, mm), [fixtureSvg, m]);
    await clickBoard(page, points.trace2);
    const p = await toScreen(page, points.padU1_1);
    await page.mouse.move(p.x, p.y);
    const r = await page.evaluate(() => ({
      pwned: window.pwned ?? null,
      imgs: document.querySelectorAll('#netchip img, #netlist img, #card img, #card b').length,
      chip: document.getElementById('netchip').textContent,
      val: document.querySelector('#card .ci-val').textContent,
    }));
    assert.deepEqual(r, {
      pwned: null,
      imgs: 0,
      chip: 'net<img src=x onerror="window.pwned=1"> · 2 items',
      val: '<b onmouseover="window.pwned=2">v</b>',
    });
    await page.close();
  });
});
