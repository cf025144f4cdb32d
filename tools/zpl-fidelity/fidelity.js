// SPDX-License-Identifier: GPL-3.0-or-later
// Renders each label at its own resolution and, translated by both of Skelvane's modes, at the
// other one, and scores how alike they print. Labels are named NAME.DPI.zpl (203 or 300); each
// goes to the other resolution. Both pictures are laid on one 24 dots/mm grid, where every dot
// of 6, 8 and 12 dots/mm is a whole block, and compared there:
//   IoU   strict: ink in both / ink in either
//   F1    ink within one source dot: the share of the original's ink that has translated ink
//         within that distance, and the reverse, as F1
// Usage: node fidelity.js [LABEL_FOLDER] [TRANSLATOR]
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const { inkOf, enlarged, score, median } = require("./ink.js");

const GRID = 24; // dots/mm of the common grid
// 4 x 6 inch media, taken as 101.5 x 152.25 mm: a whole number of dots at 6, 8, 12 and 24 dots/mm
// (812 x 1218 at 8, 1218 x 1827 at 12). At 101.6 mm the renderer's canvas is 812 dots wide at 8
// but 1219 at 12, and it centres a label's ^PW on it: a shift of one dot at 12 that comes from
// rounding the canvas, not from the label.
const LABEL_MM = { width: 101.5, height: 152.25 };
const DOTS_PER_MM = { 152: 6, 203: 8, 300: 12, 600: 24 };
const GRID_SIZE = {
  width: Math.round(LABEL_MM.width * GRID),
  height: Math.round(LABEL_MM.height * GRID),
};

const folder = process.argv[2] || path.join(__dirname, "labels");
const translator =
  process.argv[3] ||
  path.join(__dirname, "..", "..", "build", "tools", "zpl-translate", "skelvane-zpl-translate");

function translate(zpl, from, to, exact) {
  const args = [String(from), String(to)];
  if (exact) args.push("--exact");
  return execFileSync(translator, args, { input: Buffer.from(zpl, "latin1") }).toString("latin1");
}

// The mask on the common grid: each dot becomes a block of GRID / dpmm grid dots.
function onGrid(mask, dpmm) {
  return enlarged(mask, GRID / dpmm, GRID_SIZE.width, GRID_SIZE.height);
}

async function main() {
  const { ready } = require("zpl-renderer-js");
  const { api } = await ready;
  const render = async (zpl, dpmm) => {
    const png = await api.zplToBase64Async(zpl, LABEL_MM.width, LABEL_MM.height, dpmm);
    return onGrid(inkOf(Buffer.from(png, "base64")), dpmm);
  };
  const files = fs.readdirSync(folder).filter((f) => /\.(203|300)\.zpl$/.test(f)).sort();
  const results = { "203->300": [], "300->203": [] };
  console.log("label                          direction   first IoU  first F1  exact IoU  exact F1");
  for (const file of files) {
    const from = Number(file.match(/\.(203|300)\.zpl$/)[1]);
    const to = from === 203 ? 300 : 203;
    const zpl = fs.readFileSync(path.join(folder, file), "latin1");
    const original = await render(zpl, DOTS_PER_MM[from]);
    // within one source dot
    const alike = async (exact) =>
      score(original, await render(translate(zpl, from, to, exact), DOTS_PER_MM[to]),
            GRID_SIZE.width, GRID_SIZE.height, GRID / DOTS_PER_MM[from]);
    const first = await alike(false);
    const exact = await alike(true);
    const direction = `${from}->${to}`;
    results[direction].push({ first, exact });
    console.log(
      `${file.padEnd(30)} ${direction.padEnd(10)} ${first.iou.toFixed(3).padStart(10)} ` +
        `${first.f1.toFixed(3).padStart(9)} ${exact.iou.toFixed(3).padStart(10)} ` +
        `${exact.f1.toFixed(3).padStart(9)}`,
    );
  }
  console.log("");
  console.log("medians                        direction   first IoU  first F1  exact IoU  exact F1");
  for (const [direction, rows] of Object.entries(results)) {
    if (!rows.length) continue;
    const m = (pick) => median(rows.map(pick)).toFixed(3);
    console.log(
      `${`(${rows.length} labels)`.padEnd(30)} ${direction.padEnd(10)} ` +
        `${m((r) => r.first.iou).padStart(10)} ${m((r) => r.first.f1).padStart(9)} ` +
        `${m((r) => r.exact.iou).padStart(10)} ${m((r) => r.exact.f1).padStart(9)}`,
    );
  }
}

main().then(
  () => process.exit(0),
  (error) => {
    console.error(error);
    process.exit(1);
  },
);
