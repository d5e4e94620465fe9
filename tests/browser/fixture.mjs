// A small board in the program's SVG vocabulary, shaped to exercise the
// viewer: four copper layers (two inner), every panel layer, an overlay with
// a zone, traces, a via and pads on both sides, awkward names and one
// component with part numbers. Coordinates are millimetres, 40 x 30 board.

export const meta = {
  width_mm: 42.0,
  height_mm: 32.0,
  view_box: [-1.0, -1.0, 42.0, 32.0],
  net_names: { 0: '', 1: 'GND', 2: 'SIG</script>"x', 3: 'VCC', 4: '' },
  components: [
    { reference: 'U1', value: 'LM358 & co', footprint: 'SOIC-8', side: 'top', mpn: 'LM358DR', lcsc: 'C7950',
      x: 10.0, y: 10.0, bbox: [8.0, 8.0, 12.0, 12.0], pad_count: 2 },
    { reference: 'R"1', value: '10k', footprint: 'R_0603', side: 'bottom', mpn: '', lcsc: '',
      x: 30.0, y: 20.0, bbox: [29.0, 19.0, 31.0, 21.0], pad_count: 2 },
  ],
  track_count: 3,
  via_count: 1,
  pad_count: 4,
  inner_layers: ['In1.Cu', 'In2.Cu'],
};

const layer = (key, body) => `<g class="velk-layer-${key}">${body}</g>`;
const mark = (colour, x) => `<rect x="${x}" y="1" width="2" height="2" fill="${colour}"/>`;

// Layer groups deliberately out of stacking order: the viewer restacks them.
const layers = [
  layer('edge', '<path d="M0 0H40V30H0Z" fill="none" stroke="#d0d0d0" stroke-width="0.1"/>'),
  layer('copperF', '<line x1="2" y1="15" x2="38" y2="15" stroke="#c83434" stroke-width="0.5"/>' + mark('#c83434', 1)),
  layer('silkF', mark('#ffffff', 4)),
  layer('copperIn2', mark('#3ab87a', 7)),
  layer('copperB', '<line x1="30" y1="5" x2="30" y2="25" stroke="#4b7bd0" stroke-width="0.5"/>' + mark('#4b7bd0', 10)),
  layer('maskF', mark('#203020', 13)),
  layer('copperIn1', mark('#c89b3a', 16)),
  layer('fabB', mark('#565d66', 19)),
  layer('maskB', mark('#202030', 22)),
  layer('silkB', mark('#c8ccd2', 25)),
  layer('fabF', mark('#6e7681', 28)),
  layer('crtydF', mark('#ff26e2', 31)),
  layer('crtydB', mark('#ff26e2', 34)),
].join('');

const overlay =
  '<g class="velk-overlay">' +
  '<path class="ov-zone" d="M2 22H12V28H2Z" data-net="1" fill="transparent" style="--hlc:#c83434"/>' +
  '<line class="ov-trace" x1="2.000" y1="15.000" x2="38.000" y2="15.000" stroke-width="0.500" data-net="2" ' +
  'stroke="transparent" stroke-linecap="round" style="--hlc:#c83434"/>' +
  '<line class="ov-trace" x1="30.000" y1="5.000" x2="30.000" y2="25.000" stroke-width="0.500" data-net="3" ' +
  'stroke="transparent" stroke-linecap="round" style="--hlc:#4b7bd0"/>' +
  '<line class="ov-trace" x1="20.000" y1="22.000" x2="20.000" y2="28.000" stroke-width="0.500" data-net="1" ' +
  'stroke="transparent" stroke-linecap="round" style="--hlc:#c83434"/>' +
  '<g class="velk-via" data-net="1" style="--hlc:#c9924a"><circle class="pad-body" cx="16.000" cy="25.000" r="0.400" ' +
  'fill="transparent"/><circle class="pad-hole" cx="16.000" cy="25.000" r="0.200" fill="transparent" pointer-events="none"/></g>' +
  '<g class="velk-pad" data-net="2" data-ref="U1" data-pad="1" data-size="1.500×1.000" data-shape="rect" data-side="F" ' +
  'style="--hlc:#c83434"><rect class="pad-body" x="8.250" y="8.500" width="1.500" height="1.000" fill="transparent"/></g>' +
  '<g class="velk-pad" data-net="1" data-ref="U1" data-pad="2" data-size="1.500×1.000" data-shape="roundrect" data-side="F" ' +
  'style="--hlc:#c83434"><rect class="pad-body" x="10.250" y="10.500" width="1.500" height="1.000" rx="0.125" fill="transparent"/></g>' +
  '<g class="velk-pad" data-net="3" data-ref="R&quot;1" data-pad="1" data-size="1.000×1.000" data-shape="circle" data-side="B" ' +
  'style="--hlc:#4d7fc4"><circle class="pad-body" cx="29.500" cy="20.000" r="0.500" fill="transparent"/>' +
  '<circle class="pad-hole" cx="29.500" cy="20.000" r="0.200" fill="transparent" pointer-events="none"/></g>' +
  '<g class="velk-pad" data-net="0" data-ref="R&quot;1" data-pad="2" data-size="1.000×1.000" data-shape="circle" data-side="B" ' +
  'style="--hlc:#4d7fc4"><circle class="pad-body" cx="30.500" cy="20.000" r="0.500" fill="transparent"/></g>' +
  '</g>';

export const svg =
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="-1.000 -1.000 42.000 32.000" preserveAspectRatio="xMidYMid meet">' +
  '<rect class="velk-board-sub" x="-1.000" y="-1.000" width="42.000" height="32.000" rx="0.3" fill="#0d1117"/>' +
  `<g class="velk-flip" data-cx="20.000">${layers}</g>${overlay}</svg>`;

// Board points (mm) of items that nothing else covers.
export const points = {
  trace2: [20, 15], // net 2 trace on F.Cu
  trace3: [30, 8], // net 3 trace on B.Cu
  zone1: [5, 24], // GND zone
  via: [16, 25],
  padU1_1: [9, 9],
  padR1_1: [29.5, 20],
  empty: [25, 10],
};
