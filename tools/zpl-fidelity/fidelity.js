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
const zlib = require("node:zlib");
const { execFileSync } = require("node:child_process");

const GRID = 24; // dots/mm of the common grid
// 4 x 6 inch media, taken as 101.5 x 152.25 mm: a whole number of dots at 6, 8, 12 and 24 dots/mm
// (812 x 1218 at 8, 1218 x 1827 at 12). At 101.6 mm the renderer's canvas is 812 dots wide at 8
// but 1219 at 12, and it centres a label's ^PW on it: a shift of one dot at 12 that comes from
// rounding the canvas, not from the label.
const LABEL_MM = { width: 101.5, height: 152.25 };
const DOTS_PER_MM = { 152: 6, 203: 8, 300: 12, 600: 24 };

const folder = process.argv[2] || path.join(__dirname, "labels");
const translator =
  process.argv[3] ||
  path.join(__dirname, "..", "..", "build", "tools", "zpl-translate", "skelvane-zpl-translate");

function translate(zpl, from, to, exact) {
  const args = [String(from), String(to)];
  if (exact) args.push("--exact");
  return execFileSync(translator, args, { input: Buffer.from(zpl, "latin1") }).toString("latin1");
}

// PNG to an ink mask (1 where the picture is dark): 8-bit grey, grey+alpha, RGB or RGBA.
function inkOf(png) {
  let pos = 8;
  let width = 0, height = 0, colourType = 0, depth = 0;
  const idat = [];
  while (pos < png.length) {
    const length = png.readUInt32BE(pos);
    const type = png.toString("ascii", pos + 4, pos + 8);
    const data = png.subarray(pos + 8, pos + 8 + length);
    if (type === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      depth = data[8];
      colourType = data[9];
    } else if (type === "IDAT") {
      idat.push(data);
    }
    pos += 12 + length;
  }
  const channels = { 0: 1, 2: 3, 4: 2, 6: 4 }[colourType];
  if (depth !== 8 || !channels) throw new Error(`unsupported PNG: depth ${depth} type ${colourType}`);
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = pixels.subarray(y * stride, (y + 1) * stride);
    const up = y > 0 ? pixels.subarray((y - 1) * stride, y * stride) : null;
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? out[i - channels] : 0;
      const b = up ? up[i] : 0;
      const c = up && i >= channels ? up[i - channels] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[i] = v & 0xff;
    }
  }
  const ink = new Uint8Array(width * height);
  for (let i = 0; i < width * height; i++) {
    const p = i * channels;
    const grey = channels >= 3 ? (pixels[p] + pixels[p + 1] + pixels[p + 2]) / 3 : pixels[p];
    const alpha = channels === 2 ? pixels[p + 1] : channels === 4 ? pixels[p + 3] : 255;
    ink[i] = alpha > 127 && grey < 128 ? 1 : 0;
  }
  return { width, height, ink };
}

// The mask on the common grid: each dot becomes a block of GRID / dpmm grid dots.
function onGrid(mask, dpmm, width, height) {
  const k = GRID / dpmm;
  const out = new Uint8Array(width * height);
  for (let y = 0; y < height; y++) {
    const sy = Math.floor(y / k);
    if (sy >= mask.height) break;
    for (let x = 0; x < width; x++) {
      const sx = Math.floor(x / k);
      if (sx < mask.width) out[y * width + x] = mask.ink[sy * mask.width + sx];
    }
  }
  return out;
}

// Each row dilated sideways by `reach` grid dots.
function widened(mask, width, height, reach) {
  const out = new Uint8Array(width * height);
  for (let y = 0; y < height; y++) {
    let last = -Infinity;
    const row = y * width;
    // forward: ink at or before x within reach
    for (let x = 0; x < width; x++) {
      if (mask[row + x]) last = x;
      if (x - last <= reach) out[row + x] = 1;
    }
    last = Infinity;
    for (let x = width - 1; x >= 0; x--) {
      if (mask[row + x]) last = x;
      if (last - x <= reach) out[row + x] = 1;
    }
  }
  return out;
}

// How many ink dots of `a` have ink of `b` within `radius` grid dots (a disc).
function covered(a, b, width, height, radius) {
  const rows = new Map();
  const reachFor = [];
  for (let dy = -radius; dy <= radius; dy++) {
    const reach = Math.floor(Math.sqrt(radius * radius - dy * dy));
    reachFor.push([dy, reach]);
    if (!rows.has(reach)) rows.set(reach, widened(b, width, height, reach));
  }
  let count = 0;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const i = y * width + x;
      if (!a[i]) continue;
      for (const [dy, reach] of reachFor) {
        const yy = y + dy;
        if (yy >= 0 && yy < height && rows.get(reach)[yy * width + x]) {
          count++;
          break;
        }
      }
    }
  }
  return count;
}

function score(source, target, sourceDpmm) {
  const width = Math.round(LABEL_MM.width * GRID);
  const height = Math.round(LABEL_MM.height * GRID);
  let both = 0, either = 0, inkA = 0, inkB = 0;
  for (let i = 0; i < width * height; i++) {
    both += source[i] & target[i];
    either += source[i] | target[i];
    inkA += source[i];
    inkB += target[i];
  }
  const radius = GRID / sourceDpmm;
  const recall = inkA ? covered(source, target, width, height, radius) / inkA : 1;
  const precision = inkB ? covered(target, source, width, height, radius) / inkB : 1;
  return {
    iou: either ? both / either : 1,
    f1: precision + recall ? (2 * precision * recall) / (precision + recall) : 0,
  };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

async function main() {
  const { ready } = require("zpl-renderer-js");
  const { api } = await ready;
  const render = async (zpl, dpmm) => {
    const png = await api.zplToBase64Async(zpl, LABEL_MM.width, LABEL_MM.height, dpmm);
    const mask = inkOf(Buffer.from(png, "base64"));
    return onGrid(mask, dpmm, Math.round(LABEL_MM.width * GRID), Math.round(LABEL_MM.height * GRID));
  };
  const files = fs.readdirSync(folder).filter((f) => /\.(203|300)\.zpl$/.test(f)).sort();
  const results = { "203->300": [], "300->203": [] };
  console.log("label                          direction   first IoU  first F1  exact IoU  exact F1");
  for (const file of files) {
    const from = Number(file.match(/\.(203|300)\.zpl$/)[1]);
    const to = from === 203 ? 300 : 203;
    const zpl = fs.readFileSync(path.join(folder, file), "latin1");
    const original = await render(zpl, DOTS_PER_MM[from]);
    const first = score(original, await render(translate(zpl, from, to, false), DOTS_PER_MM[to]),
                        DOTS_PER_MM[from]);
    const exact = score(original, await render(translate(zpl, from, to, true), DOTS_PER_MM[to]),
                        DOTS_PER_MM[from]);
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
