// velk-layview viewer: shows one identity-tagged board SVG and makes it
// interactive (pan and zoom, net highlighting, pad cards, layers, board side,
// cross-probing with a parent frame).
//
// Two modes share this script. In the embed page the board arrives inline as
// window.__PCB__ = {svg, meta} and nothing is ever fetched. Served by the live
// server the script fetches "state", polls "ui/pull" for toasts and commands,
// mirrors the console to "console" and asks "enrich" for part data; every
// address is relative to the page, so the page works behind any path prefix.
//
// The drawing is never rebuilt: every feature is a class or attribute change
// on the mounted SVG, and pan and zoom rewrite only its viewBox.
(function () {
  'use strict';

  var LAYERS = [
    { key: 'copperF', label: 'Copper · Top', on: true },
    { key: 'copperB', label: 'Copper · Bot', on: true },
    { key: 'maskF', label: 'Mask · Top', on: true },
    { key: 'maskB', label: 'Mask · Bot', on: true },
    { key: 'silkF', label: 'Silk · Top', on: true },
    { key: 'silkB', label: 'Silk · Bot', on: true },
    { key: 'fabF', label: 'Fab · Top', on: true },
    { key: 'fabB', label: 'Fab · Bot', on: true },
    { key: 'crtydF', label: 'Courtyard · Top', on: false },
    { key: 'crtydB', label: 'Courtyard · Bot', on: false },
    { key: 'edge', label: 'Board edge', on: true },
  ];
  var SIDED = ['copper', 'mask', 'silk', 'fab', 'crtyd', 'zone', 'pad'];
  var STACK = ['mask', 'copper', 'silk', 'fab', 'crtyd'];
  // The self-rendered drawing splits copper into zone, copper and pad groups;
  // they follow their side like the other sided groups, zones below copper
  // and pads above it, with the vias between the far and the near side.
  var SELF_STACK = ['zone', 'mask', 'copper', 'pad', 'silk', 'fab', 'crtyd'];
  var FAR_OPACITY = '0.28';
  var ZOOM_OUT = 1.12;
  var ZOOM_IN = 0.893;
  var CLICK_SLOP_PX = 4;

  function icon(inner, joins) {
    return '<svg class="ti" viewBox="0 0 24 24" fill="none" stroke="currentColor" ' +
      'stroke-width="2.2" stroke-linecap="round"' +
      (joins ? ' stroke-linejoin="round"' : '') + '>' + inner + '</svg>';
  }
  var ICONS = {
    success: icon('<path d="M20 6 9 17l-5-5"/>', true),
    error: icon('<path d="M18 6 6 18M6 6l12 12"/>', false),
    info: icon('<circle cx="12" cy="12" r="9"/><path d="M12 8h.01M11 12h1v4h1"/>', false),
  };

  var state = {
    meta: null,
    active: null,
    pinned: null,
    enrichCache: {},
    enrichKey: undefined,
    side: 'top',
    raised: null,
    svg: undefined,
    vb: undefined,
    vb0: undefined,
  };

  // Internal bookkeeping that is not part of the view state.
  var byNet = new Map(); // net id text -> overlay elements carrying it
  var lit = []; // elements that currently have class "hl"
  var hovered = null; // element with class "pad-hl"
  var innerKeys = []; // inner copper keys, front to back
  var drag = null; // {x, y, vb, scale} while the button is down
  var panned = false;

  function $(id) { return document.getElementById(id); }

  function esc(s) {
    return String(s).replace(/[&<>"]/g, function (c) {
      return c === '&' ? '&amp;' : c === '<' ? '&lt;' : c === '>' ? '&gt;' : '&quot;';
    });
  }

  function has(obj, key) {
    return obj != null && Object.prototype.hasOwnProperty.call(obj, key);
  }

  function isEmbed() { return window.__EMBED__ === true; }

  // ---------------------------------------------------------------------
  // Markup hygiene. Board drawings may come from other programs (a base SVG,
  // layer exports), so before they enter the page everything that could run
  // script is dropped: script elements, foreignObject, frames and objects,
  // event-handler attributes and javascript: addresses. Drawing elements,
  // classes, styles and data attributes stay as they are.

  var DROP = 'script,foreignObject,foreignobject,iframe,frame,frameset,object,embed,' +
    'applet,meta,base,link,portal';
  var URL_ATTRS = { href: 1, 'xlink:href': 1, src: 1, action: 1, formaction: 1, data: 1 };

  function isScriptUrl(value) {
    // Browsers ignore ASCII white space and control characters inside a
    // scheme, so "java\tscript:" counts too.
    return /^javascript:/i.test(String(value).replace(/[\u0000-\u0020]+/g, ''));
  }

  function sanitize(root) {
    var bad = root.querySelectorAll(DROP);
    for (var i = 0; i < bad.length; i++) bad[i].remove();
    var all = root.querySelectorAll('*');
    for (var j = 0; j < all.length; j++) {
      var el = all[j];
      var attrs = el.attributes;
      for (var k = attrs.length - 1; k >= 0; k--) {
        var name = attrs[k].name.toLowerCase();
        if (name.charCodeAt(0) === 111 && name.charCodeAt(1) === 110) { // "on"
          el.removeAttribute(attrs[k].name);
        } else if (URL_ATTRS[name] === 1 && isScriptUrl(attrs[k].value)) {
          el.removeAttribute(attrs[k].name);
        }
      }
      // SVG animation could write a handler or an address after the fact.
      var tag = el.localName;
      if (tag === 'set' || tag === 'animate') {
        var target = String(el.getAttribute('attributeName') || '').toLowerCase();
        if (target.indexOf('on') === 0 || /href$/.test(target)) el.remove();
      }
    }
  }

  // Parses markup inertly (a template's content runs nothing and loads
  // nothing), cleans it and returns it as a fragment.
  function cleanFragment(markup) {
    var t = document.createElement('template');
    t.innerHTML = markup;
    sanitize(t.content);
    return t.content;
  }

  // ---------------------------------------------------------------------
  // Mounting a board.

  function mount(svgText, meta) {
    state.meta = meta || { net_names: {}, components: [] };
    state.active = null;
    state.pinned = null;
    state.raised = null;
    state.side = 'top';
    byNet = new Map();
    lit = [];
    hovered = null;
    drag = null;
    hideCard();
    setChip('');

    var box = $('svgbox');
    if (!box) return;
    var frag = cleanFragment(String(svgText == null ? '' : svgText));
    var svg = frag.querySelector('svg');
    state.svg = svg || undefined;
    if (!svg) { box.replaceChildren(frag); return; }
    svg.removeAttribute('width');
    svg.removeAttribute('height');
    svg.style.width = '100%';
    svg.style.height = '100%';

    var vb = String(svg.getAttribute('viewBox') || '0 0 10 10').trim().split(/\s+/).map(Number);
    if (vb.length !== 4 || vb.some(function (n) { return !isFinite(n); }) || vb[2] <= 0 || vb[3] <= 0) {
      vb = [0, 0, 10, 10];
    }
    state.vb = vb;
    state.vb0 = vb.slice();
    applyViewBox();

    // Stack and hide the layers while the drawing is still detached: moving
    // large groups inside the live document costs a style pass each.
    indexNets(svg);
    buildLayers();
    box.replaceChildren(frag);
    fitBaseOverlay(svg);
    wireSvg(svg);
    buildNetList();
    writeStats();
    updateChrome();
  }

  function indexNets(svg) {
    var ov = svg.querySelectorAll('.velk-overlay [data-net]');
    for (var i = 0; i < ov.length; i++) {
      var n = ov[i].getAttribute('data-net');
      var list = byNet.get(n);
      if (list) list.push(ov[i]); else byNet.set(n, [ov[i]]);
    }
  }

  // An EDA-exported base drawing lives in its own units; the overlay (board
  // millimetres) is scaled uniformly and centred onto it.
  function fitBaseOverlay(svg) {
    var base = svg.querySelector('.velk-base');
    var fit = svg.querySelector('.velk-fit');
    if (!base || !fit) return;
    var b, f;
    try { b = base.getBBox(); f = fit.getBBox(); } catch (e) { return; }
    if (!b.width || !b.height || !f.width || !f.height) return;
    var s = Math.min(b.width / f.width, b.height / f.height);
    var tx = b.x + (b.width - f.width * s) / 2 - f.x * s;
    var ty = b.y + (b.height - f.height * s) / 2 - f.y * s;
    fit.setAttribute('transform', 'translate(' + tx + ' ' + ty + ') scale(' + s + ')');
  }

  // ---------------------------------------------------------------------
  // View box: pan and zoom.

  function applyViewBox() {
    if (state.svg) state.svg.setAttribute('viewBox', state.vb.join(' '));
  }

  function fit() {
    if (!state.vb0) return;
    state.vb = state.vb0.slice();
    applyViewBox();
  }

  // Screen pixels per board unit and the letterbox offsets of the current
  // view box (the SVG keeps its aspect ratio, centred: xMidYMid meet).
  function viewScale() {
    var r = state.svg.getBoundingClientRect();
    var w = state.vb[2], h = state.vb[3];
    var s = Math.min(r.width / w, r.height / h);
    if (!(s > 0) || !isFinite(s)) s = 1;
    return { s: s, left: r.left + (r.width - w * s) / 2, top: r.top + (r.height - h * s) / 2 };
  }

  // Zooms by factor f around the screen point (px, py).
  function zoomAt(f, px, py) {
    var v = state.vb, v0 = state.vb0;
    var m = viewScale();
    var mx = v[0] + (px - m.left) / m.s;
    var my = v[1] + (py - m.top) / m.s;
    var nw = Math.min(v0[2] * 8, Math.max(v0[2] / 200, v[2] * f));
    var k = nw / v[2];
    var nh = v[3] * k;
    state.vb = [mx - (mx - v[0]) * k, my - (my - v[1]) * k, nw, nh];
    applyViewBox();
  }

  function onWheel(e) {
    e.preventDefault();
    zoomAt(e.deltaY > 0 ? ZOOM_OUT : ZOOM_IN, e.clientX, e.clientY);
  }

  function onPress(e) {
    if (e.button !== 0) return;
    panned = false;
    drag = { x: e.clientX, y: e.clientY, vb: state.vb.slice(), s: viewScale().s };
    var box = $('svgbox');
    if (box) box.classList.add('grabbing');
  }

  function onDragMove(e) {
    if (!drag) return;
    if (e.buttons === 0) { endDrag(); return; }
    var mx = e.clientX - drag.x, my = e.clientY - drag.y;
    if (Math.abs(mx) + Math.abs(my) > CLICK_SLOP_PX) panned = true;
    state.vb = [drag.vb[0] - mx / drag.s, drag.vb[1] - my / drag.s, drag.vb[2], drag.vb[3]];
    applyViewBox();
  }

  function endDrag() {
    drag = null;
    var box = $('svgbox');
    if (box) box.classList.remove('grabbing');
  }

  // ---------------------------------------------------------------------
  // Hover, click and highlighting.

  function wireSvg(svg) {
    svg.addEventListener('wheel', onWheel, { passive: false });
    svg.addEventListener('mousedown', onPress);
    svg.addEventListener('mousemove', onHover);
    svg.addEventListener('mouseleave', function () { unhover(); });
    svg.addEventListener('click', onClick);
  }

  function unhover() {
    if (hovered) hovered.classList.remove('pad-hl');
    hovered = null;
    hideCard();
  }

  function onHover(e) {
    var t = e.target;
    var item = t.closest ? t.closest('.velk-pad, .velk-via') : null;
    if (item && !item.closest('.velk-overlay')) item = null;
    if (!item) { unhover(); return; }
    if (item !== hovered) {
      if (hovered) hovered.classList.remove('pad-hl');
      hovered = item;
      item.classList.add('pad-hl');
      if (item.classList.contains('velk-pad')) padCard(item); else viaCard(item);
    }
    placeCard(e.clientX, e.clientY);
  }

  function onClick(e) {
    if (panned) { panned = false; return; }
    var el = e.target.closest ? e.target.closest('[data-net]') : null;
    if (!el || !state.svg.contains(el)) {
      state.pinned = null;
      clearNet();
      clearXprobe();
      postParent({ velkXprobe: true, clear: true });
      return;
    }
    togglePin(el.getAttribute('data-net'));
    var ref = el.getAttribute('data-ref');
    if (ref != null) postParent({ velkXprobe: true, ref: ref });
  }

  function togglePin(net) {
    if (net === state.pinned) {
      state.pinned = null;
      clearNet();
    } else {
      state.pinned = net;
      highlightNet(net);
    }
  }

  function netName(net) {
    var names = state.meta && state.meta.net_names;
    return has(names, net) ? names[net] : null;
  }

  // A net is named by its number; a text that is no net number but some
  // net's name ("GND" from `velk-layview ui net GND`) stands for that net.
  function resolveNet(net) {
    var names = state.meta && state.meta.net_names;
    if (byNet.has(net) || has(names, net) || !names || typeof names !== 'object') return net;
    for (var id in names) {
      if (has(names, id) && names[id] === net) return id;
    }
    return net;
  }

  function highlightNet(net) {
    if (net == null || net === '' || String(net) === '0') { clearNet(); return; }
    var svg = state.svg;
    if (!svg) return;
    net = resolveNet(String(net));
    if (net === '0') { clearNet(); return; }
    state.active = net;
    svg.classList.add('dim');
    for (var i = 0; i < lit.length; i++) lit[i].classList.remove('hl');
    lit = byNet.get(net) || [];
    for (var j = 0; j < lit.length; j++) lit[j].classList.add('hl');
    var name = netName(net);
    setChip('<b>net</b>' + esc(name == null || name === '' ? '(unnamed)' : name) +
      ' <span class="mut">· ' + lit.length + ' items</span>');
    markNetRows(net);
  }

  function clearNet() {
    if (state.pinned != null) return;
    state.active = null;
    if (state.svg) state.svg.classList.remove('dim');
    for (var i = 0; i < lit.length; i++) lit[i].classList.remove('hl');
    lit = [];
    markNetRows(null);
    setChip('');
  }

  function setChip(html) {
    var chip = $('netchip');
    if (!chip) return;
    chip.innerHTML = html;
    chip.style.display = html ? '' : 'none';
    document.body.classList.toggle('netchip-on', !!html);
  }

  function markNetRows(net) {
    var rows = document.querySelectorAll('#netlist .netrow');
    for (var i = 0; i < rows.length; i++) {
      rows[i].classList.toggle('sel', net != null && rows[i].getAttribute('data-net') === net);
    }
  }

  // ---------------------------------------------------------------------
  // Cross-probing with the parent frame.

  function framed() {
    try { return window.parent !== window; } catch (e) { return true; }
  }

  function postParent(msg) {
    if (framed()) window.parent.postMessage(msg, '*');
  }

  function clearXprobe() {
    if (!state.svg) return;
    var on = state.svg.querySelectorAll('.comp-xhl');
    for (var i = 0; i < on.length; i++) on[i].classList.remove('comp-xhl');
  }

  function onMessage(e) {
    var d = e.data;
    if (!d || typeof d !== 'object' || d.velkXprobe !== true) return;
    if (d.clear === true) { clearXprobe(); return; }
    if (d.ref != null && d.ref !== '') probeRef(String(d.ref));
  }

  function probeRef(ref) {
    var svg = state.svg;
    if (!svg) return;
    clearXprobe();
    var sel = '[data-ref="' + ref.replace(/["\\]/g, '\\$&') + '"]';
    var els;
    try { els = svg.querySelectorAll(sel); } catch (e) { return; }
    var root = svg.getScreenCTM();
    var inv = root ? root.inverse() : null;
    var x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
    for (var i = 0; i < els.length; i++) {
      els[i].classList.add('comp-xhl');
      var b;
      try { b = els[i].getBBox(); } catch (e) { continue; }
      if (!b.width && !b.height) continue;
      // Corners in the root's view-box units (through any group transform:
      // pad rotation, a fitted overlay, the mirrored back side).
      var ctm = els[i].getScreenCTM();
      var m = inv && ctm ? inv.multiply(ctm) : null;
      var pts = [[b.x, b.y], [b.x + b.width, b.y], [b.x, b.y + b.height], [b.x + b.width, b.y + b.height]];
      for (var p = 0; p < 4; p++) {
        var x = pts[p][0], y = pts[p][1];
        if (m) {
          var tx = m.a * x + m.c * y + m.e;
          y = m.b * x + m.d * y + m.f;
          x = tx;
        }
        x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x); y1 = Math.max(y1, y);
      }
    }
    if (x0 === Infinity) return;
    var cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    var span = Math.max(Math.max(x1 - x0, y1 - y0, 0.3) * 3.2, 8);
    var pw = svg.clientWidth, ph = svg.clientHeight;
    var a = pw > 0 && ph > 0 ? pw / ph : (state.vb0[3] > 0 ? state.vb0[2] / state.vb0[3] : 1);
    var w, h;
    if (a >= 1) { w = span * a; h = span; } else { w = span; h = span / a; }
    if (w > state.vb0[2] && h > state.vb0[3]) { w = state.vb0[2]; h = state.vb0[3]; }
    state.vb = [cx - w / 2, cy - h / 2, w, h];
    applyViewBox();
  }

  // ---------------------------------------------------------------------
  // Pad and via cards.

  function component(ref) {
    var comps = (state.meta && state.meta.components) || [];
    for (var i = 0; i < comps.length; i++) {
      if (comps[i] && comps[i].reference === ref) return comps[i];
    }
    return {};
  }

  // An empty name (KiCad declares net 0 as "") reads as no name.
  function cardNetName(net) {
    var name = netName(net);
    if (name != null && name !== '') return String(name);
    return net === '0' ? '(no net)' : 'net ' + net;
  }

  function row(k, v) {
    return '<div class="ci-row"><span class="ci-k">' + esc(k) + '</span><span class="ci-v">' +
      esc(v) + '</span></div>';
  }

  function padCard(el) {
    var ref = el.getAttribute('data-ref');
    var pad = el.getAttribute('data-pad');
    var net = el.getAttribute('data-net');
    var c = ref != null ? component(ref) : {};
    var html = '<div class="ci-ref">' + esc(ref == null ? '?' : ref) + ' · pad ' +
      esc(pad == null ? '?' : pad) + '</div><div class="ci-val">' + esc(c.value || '') + '</div>';
    html += row('net', cardNetName(net));
    html += row('pad', (el.getAttribute('data-size') || '') + ' · ' +
      (el.getAttribute('data-shape') || '') + ' · ' +
      (el.getAttribute('data-side') === 'B' ? 'bottom' : 'top'));
    if (c.mpn) html += row('mpn', c.mpn);
    if (c.lcsc) html += row('lcsc', c.lcsc);
    html += '<div id="ci-enrich" class="ci-enrich">' +
      (c.mpn ? '<span class="mut">loading price · stock · wiki…</span>' : '') + '</div>';
    showCard(html);
    if (c.mpn) enrich(c.mpn, c.lcsc || '');
  }

  function viaCard(el) {
    state.enrichKey = undefined;
    showCard('<div class="ci-ref">via</div>' + row('net', cardNetName(el.getAttribute('data-net'))));
  }

  var lastPointer = { x: 0, y: 0 };

  function showCard(html) {
    var card = $('card');
    if (!card) return;
    card.innerHTML = html;
    card.style.display = 'block';
    placeCard(lastPointer.x, lastPointer.y);
  }

  function hideCard() {
    var card = $('card');
    if (card) card.style.display = 'none';
  }

  function placeCard(px, py) {
    lastPointer = { x: px, y: py };
    var card = $('card');
    if (!card || card.style.display === 'none') return;
    var w = card.offsetWidth, h = card.offsetHeight;
    var x = px + 14, y = py + 14;
    if (x + w > window.innerWidth) x = px - 14 - w;
    if (y + h > window.innerHeight) y = py - 14 - h;
    card.style.left = Math.max(4, x) + 'px';
    card.style.top = Math.max(4, y) + 'px';
  }

  // ---------------------------------------------------------------------
  // Part enrichment (live mode).

  var ENRICH_RETRIES = 20;
  var ENRICH_RETRY_MS = 1500;

  function enrich(mpn, lcsc) {
    var key = mpn + '|' + lcsc;
    state.enrichKey = key;
    if (has(state.enrichCache, key)) { renderEnrich(key, state.enrichCache[key]); return; }
    if (isEmbed() || typeof fetch !== 'function') { renderEnrich(key, null); return; }
    var url = 'enrich?mpn=' + encodeURIComponent(mpn) + (lcsc ? '&lcsc=' + encodeURIComponent(lcsc) : '');
    var retries = 0;
    (function ask() {
      fetch(url).then(function (r) { return r.json(); }).then(function (j) {
        if (j && j.pending === true && retries < ENRICH_RETRIES) {
          retries++;
          setTimeout(ask, ENRICH_RETRY_MS);
          return;
        }
        state.enrichCache[key] = j;
        renderEnrich(key, j);
      }, function () { renderEnrich(key, null); });
    })();
  }

  function safeLink(url) {
    return /^https?:\/\//i.test(String(url)) ? String(url) : null;
  }

  function renderEnrich(key, j) {
    var box = $('ci-enrich');
    if (!box || state.enrichKey !== key) return;
    if (!j || typeof j !== 'object' || has(j, 'error')) {
      box.innerHTML = '<span class="mut">enrichment unavailable</span>';
      return;
    }
    var html = '';
    if (j.stock != null) {
      html += Number(j.stock) > 0
        ? '<span class="pill ok">' + esc(j.stock) + ' in stock</span>'
        : '<span class="pill no">no stock</span>';
    }
    if (j.price) html += '<span class="pill">' + esc(j.price) + '</span>';
    if (j.tier) html += '<span class="pill tier">' + esc(j.tier) + '</span>';
    if (j.popularity != null) html += '<span class="pill pop">★ ' + esc(j.popularity) + '</span>';
    var link = j.wiki_url ? safeLink(j.wiki_url) : null;
    if (link) {
      html += '<a class="ci-wiki" href="' + esc(link) + '" target="_blank" rel="noopener">wiki page ↗</a>';
    }
    box.innerHTML = html || '<span class="mut">no data</span>';
  }

  // ---------------------------------------------------------------------
  // Layers and board side.

  function group(key) {
    return state.svg ? state.svg.querySelector('.velk-layer-' + key) : null;
  }

  function flipGroup() {
    return state.svg ? state.svg.querySelector('.velk-flip') : null;
  }

  function copperStack() {
    return ['copperF'].concat(innerKeys, ['copperB']);
  }

  function buildLayers() {
    var box = $('layers');
    var inner = (state.meta && state.meta.inner_layers) || [];
    innerKeys = [];
    var innerRows = [];
    for (var i = 0; i < inner.length; i++) {
      var short = String(inner[i]).replace(/\.Cu$/, '');
      innerKeys.push('copper' + short);
      innerRows.push({ key: 'copper' + short, label: 'Copper · ' + short, on: true });
    }
    var rows = LAYERS.slice();
    var at = rows.findIndex(function (r) { return r.key === 'copperF'; });
    rows.splice(at + 1, 0, ...innerRows);

    if (box) {
      var html = '<div id="sidebtns"><span class="sb-label">Front side</span>' +
        '<button type="button" class="sidebtn on" data-side="top">Top</button>' +
        '<button type="button" class="sidebtn" data-side="bottom">Bottom</button></div>';
      for (var r = 0; r < rows.length; r++) {
        html += '<div class="lyr" data-key="' + esc(rows[r].key) + '"><input type="checkbox" data-layer="' +
          esc(rows[r].key) + '"' + (rows[r].on ? ' checked' : '') + '><span class="lyr-name" data-raise="' +
          esc(rows[r].key) + '">' + esc(rows[r].label) + '</span></div>';
      }
      box.innerHTML = html;
    }
    setActiveSide('top');
    for (var k = 0; k < rows.length; k++) {
      var g = group(rows[k].key);
      if (g) g.style.display = rows[k].on ? '' : 'none';
    }
  }

  function onLayersInput(e) {
    var key = e.target.getAttribute && e.target.getAttribute('data-layer');
    if (key == null) return;
    var g = group(key);
    if (g) g.style.display = e.target.checked ? '' : 'none';
  }

  function onLayersClick(e) {
    var t = e.target;
    var side = t.closest && t.closest('.sidebtn');
    if (side) { setActiveSide(side.getAttribute('data-side')); return; }
    var name = t.closest && t.closest('.lyr-name');
    if (name) raiseLayer(name.getAttribute('data-raise'));
  }

  function setActiveSide(side) {
    state.side = side === 'bottom' ? 'bottom' : 'top';
    var flip = flipGroup();
    if (flip) {
      var near = state.side === 'top' ? 'F' : 'B';
      var far = near === 'F' ? 'B' : 'F';
      var selfRendered = !!group('padF') || !!group('zoneF');
      var stack = selfRendered ? SELF_STACK : STACK;
      var order = stack.map(function (b) { return b + far; });
      var inner = innerKeys.slice();
      if (state.side === 'top') inner.reverse();
      order = order.concat(inner, selfRendered ? ['via'] : [],
        stack.map(function (b) { return b + near; }), ['edge']);
      for (var i = 0; i < order.length; i++) {
        var g = group(order[i]);
        if (g) flip.appendChild(g);
      }
      var ov = state.svg.querySelector('.velk-overlay');
      if (ov) flip.appendChild(ov);

      if (state.side === 'bottom') {
        var cx = parseFloat(flip.getAttribute('data-cx'));
        if (!isFinite(cx)) cx = 0;
        flip.setAttribute('transform', 'translate(' + 2 * cx + ' 0) scale(-1 1)');
      } else {
        flip.removeAttribute('transform');
      }
      for (var s = 0; s < SIDED.length; s++) {
        var gf = group(SIDED[s] + far), gn = group(SIDED[s] + near);
        if (gf) gf.style.opacity = FAR_OPACITY;
        if (gn) gn.style.opacity = '1';
      }
      for (var n = 0; n < innerKeys.length; n++) {
        var gi = group(innerKeys[n]);
        if (gi) gi.style.opacity = FAR_OPACITY;
      }
    }
    state.raised = null;
    var btns = document.querySelectorAll('#layers .sidebtn');
    for (var b = 0; b < btns.length; b++) {
      btns[b].classList.toggle('on', btns[b].getAttribute('data-side') === state.side);
    }
    markRaised();
  }

  function raiseLayer(key) {
    var g = group(key), flip = flipGroup();
    if (!g || !flip) return;
    if (state.raised === key) { setActiveSide(state.side); return; }
    flip.appendChild(g);
    var ov = state.svg.querySelector('.velk-overlay');
    if (ov) flip.appendChild(ov);
    var box = document.querySelector('#layers input[data-layer="' + key + '"]');
    if (box && !box.checked) box.checked = true;
    g.style.display = '';
    var stack = copperStack();
    var at = stack.indexOf(key);
    if (at < 0) return;
    if (state.side === 'bottom') { stack.reverse(); at = stack.indexOf(key); }
    g.style.opacity = '1';
    for (var i = 0; i < at; i++) {
      var front = group(stack[i]);
      if (front) front.style.opacity = FAR_OPACITY;
    }
    state.raised = key;
    markRaised();
  }

  function markRaised() {
    var rows = document.querySelectorAll('#layers .lyr');
    for (var i = 0; i < rows.length; i++) {
      rows[i].classList.toggle('raised', state.raised != null && rows[i].getAttribute('data-key') === state.raised);
    }
  }

  // ---------------------------------------------------------------------
  // Net list, statistics, chrome.

  function buildNetList() {
    var box = $('netlist');
    if (!box) return;
    var names = (state.meta && state.meta.net_names) || {};
    var nets = [];
    for (var id in names) {
      if (!has(names, id) || id === '0' || names[id] == null || names[id] === '') continue;
      nets.push([id, String(names[id])]);
    }
    if (!nets.length) { box.innerHTML = '<span class="mut">no named nets</span>'; return; }
    var collator = new Intl.Collator();
    nets.sort(function (a, b) { return collator.compare(a[1], b[1]); });
    var html = '';
    for (var i = 0; i < nets.length; i++) {
      html += '<div class="netrow" data-net="' + esc(nets[i][0]) + '">' + esc(nets[i][1]) + '</div>';
    }
    box.innerHTML = html;
  }

  function onNetListClick(e) {
    var r = e.target.closest && e.target.closest('.netrow');
    if (r) togglePin(r.getAttribute('data-net'));
  }

  function writeStats() {
    var m = state.meta || {};
    var comps = Array.isArray(m.components) ? m.components.length : 0;
    var nets = m.net_names && typeof m.net_names === 'object' ? Object.keys(m.net_names).length : 0;
    var text = comps + ' components · ' + (m.track_count || 0) + ' tracks · ' + nets + ' nets';
    var stat = $('stat'), hm = $('hdr-meta'), hn = $('hdr-name');
    if (stat) stat.textContent = text;
    if (hm) hm.textContent = text;
    if (hn) hn.textContent = m.name ? String(m.name) : 'Board';
  }

  function updateChrome() {
    var big = window.innerWidth > 620;
    document.body.classList.toggle('chrome', big && !isEmbed());
    var side = $('side'), stat = $('stat');
    if (side) side.style.display = big ? '' : 'none';
    if (stat) stat.style.display = big ? '' : 'none';
  }

  // ---------------------------------------------------------------------
  // Tooltips.

  var tipTimer = null;

  function tipEl() {
    var tt = $('tt');
    if (!tt) {
      tt = document.createElement('div');
      tt.id = 'tt';
      document.body.appendChild(tt);
    }
    return tt;
  }

  function hideTip() {
    if (tipTimer) { clearTimeout(tipTimer); tipTimer = null; }
    var tt = $('tt');
    if (tt) tt.classList.remove('show');
  }

  function onTipOver(e) {
    var el = e.target.closest && e.target.closest('[data-tip]');
    if (!el) return;
    if (tipTimer) clearTimeout(tipTimer);
    var px = e.clientX, py = e.clientY;
    tipTimer = setTimeout(function () {
      tipTimer = null;
      var tt = tipEl();
      tt.textContent = el.getAttribute('data-tip');
      tt.style.left = '-9999px';
      tt.style.top = '-9999px';
      var w = tt.offsetWidth, h = tt.offsetHeight;
      var vw = window.innerWidth, vh = window.innerHeight;
      var x = px + 14, y = py + 16;
      if (x + w > vw - 8) x = px - (w + 14);
      if (y + h > vh - 8) y = py - (h + 14);
      x = Math.min(Math.max(x, 8), vw - w - 8);
      y = Math.min(Math.max(y, 8), vh - h - 8);
      tt.style.left = x + 'px';
      tt.style.top = y + 'px';
      tt.classList.add('show');
    }, 600);
  }

  function onTipOut(e) {
    if (e.target.closest && e.target.closest('[data-tip]')) hideTip();
  }

  // ---------------------------------------------------------------------
  // Toasts.

  var TOAST_MAX = 4;

  function toast(msg, type) {
    var box = $('toasts');
    if (!box || msg == null || msg === '') return;
    type = type == null || type === '' ? 'info' : String(type);
    var t = document.createElement('div');
    t.className = 'toast';
    if (/^[\w-]+$/.test(type)) t.classList.add(type);
    t.innerHTML = has(ICONS, type) ? ICONS[type] : ICONS.info;
    var span = document.createElement('span');
    span.className = 'tmsg';
    span.textContent = String(msg);
    t.appendChild(span);
    var live = box.querySelectorAll('.toast:not(.out)');
    for (var i = 0; i + TOAST_MAX <= live.length; i++) live[i].remove();
    box.appendChild(t);
    var dismiss = function () {
      if (t.classList.contains('out')) return;
      t.classList.add('out');
      setTimeout(function () { t.remove(); }, 200);
    };
    t.addEventListener('click', dismiss);
    if (type !== 'error') setTimeout(dismiss, 4000);
  }

  function fitWithToast() {
    fit();
    toast('Fit to view', 'info');
  }

  // ---------------------------------------------------------------------
  // UI commands (from the server's UI channel or an embedding page).

  function runCmd(c) {
    if (!c || typeof c !== 'object' || !c.action) return;
    switch (c.action) {
      case 'fit':
        fitWithToast();
        break;
      case 'net':
        if (c.arg == null || c.arg === '') return;
        highlightNet(String(c.arg));
        toast('Net ' + c.arg, 'info');
        break;
      case 'clear':
        clearNet();
        toast('Cleared', 'info');
        break;
      case 'toast':
        toast(c.arg == null ? '' : c.arg, c.type || 'info');
        break;
      default:
        break;
    }
  }

  // ---------------------------------------------------------------------
  // Live mode: server requests.

  function postJson(url, body) {
    try {
      fetch(url, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify(body),
      }).catch(function () {});
    } catch (e) { /* ignored: the console mirror must never throw */ }
  }

  function argText(a) {
    if (typeof a === 'string') return a;
    if (a instanceof Error) return a.stack || String(a);
    if (a !== null && typeof a === 'object') {
      try { return JSON.stringify(a); } catch (e) { return String(a); }
    }
    return String(a);
  }

  function mirrorConsole() {
    ['log', 'warn', 'error'].forEach(function (level) {
      var orig = console[level];
      console[level] = function () {
        var args = Array.prototype.slice.call(arguments);
        postJson('console', { level: level, msg: args.map(argText).join(' ') });
        return orig.apply(console, args);
      };
    });
    window.addEventListener('error', function (e) {
      postJson('console', {
        level: 'error',
        msg: (e.message || '') + ' @' + (e.filename || '') + ':' + (e.lineno || 0),
      });
    });
    window.addEventListener('unhandledrejection', function (e) {
      var r = e.reason;
      postJson('console', {
        level: 'error',
        msg: 'unhandledrejection: ' + (r && r.message ? r.message : String(r)),
      });
    });
  }

  function poll() {
    setTimeout(poll, 1000);
    fetch('ui/pull').then(function (r) { return r.json(); }).then(function (j) {
      var toasts = (j && j.toasts) || [];
      for (var i = 0; i < toasts.length; i++) {
        if (toasts[i]) toast(toasts[i].message, toasts[i].type);
      }
      var cmds = (j && j.cmds) || [];
      for (var k = 0; k < cmds.length; k++) runCmd(cmds[k]);
    }).catch(function () {});
  }

  function showNotice(text) {
    var box = $('svgbox');
    if (!box) return;
    var div = document.createElement('div');
    div.className = 'empty';
    div.textContent = text;
    box.replaceChildren(div);
  }

  function bootLive() {
    var icon = document.createElement('link');
    icon.rel = 'icon';
    icon.href = 'favicon.svg';
    document.head.appendChild(icon);

    mirrorConsole();
    poll();
    fetch('version').then(function (r) { return r.json(); }).then(function (j) {
      var v = $('ai-ver');
      if (v && j && j.version) v.textContent = 'v' + j.version;
    }).catch(function () {});
    fetch('state').then(function (r) { return r.json(); }).then(function (j) {
      if (j && typeof j.svg === 'string' && j.svg !== '') {
        var meta = j.meta && typeof j.meta === 'object' ? j.meta : {};
        // The metadata document has no name; the server knows the board's.
        if (meta.name == null && typeof j.name === 'string' && j.name !== '') meta.name = j.name;
        mount(j.svg, meta);
      } else {
        showNotice('No board loaded. POST a .kicad_pcb to /load.');
      }
    }).catch(function () { showNotice('server unreachable'); });
  }

  // ---------------------------------------------------------------------
  // Boot.

  function boot() {
    ['fitbtn', 'hdr-fit'].forEach(function (id) {
      var b = $(id);
      if (b) b.addEventListener('click', fitWithToast);
    });
    var layers = $('layers');
    if (layers) {
      layers.addEventListener('change', onLayersInput);
      layers.addEventListener('click', onLayersClick);
    }
    var nl = $('netlist');
    if (nl) nl.addEventListener('click', onNetListClick);
    window.addEventListener('mousemove', onDragMove);
    window.addEventListener('mouseup', endDrag);
    window.addEventListener('resize', updateChrome);
    window.addEventListener('message', onMessage);
    document.addEventListener('mouseover', onTipOver);
    document.addEventListener('mouseout', onTipOut);
    document.addEventListener('mousedown', hideTip, true);
    updateChrome();

    if (window.__PCB__) {
      window.__EMBED__ = true;
      updateChrome();
      mount(window.__PCB__.svg, window.__PCB__.meta);
      return;
    }
    bootLive();
  }

  window.VelkPcb = {
    mount: mount,
    fit: fit,
    highlightNet: highlightNet,
    toast: toast,
    runCmd: runCmd,
  };

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', boot);
  } else {
    boot();
  }
})();
