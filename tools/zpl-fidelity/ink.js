// SPDX-License-Identifier: GPL-3.0-or-later
// What the fidelity scripts share: a PNG read as an ink mask, masks laid on a finer grid, and
// how alike two masks of one size are:
//   IoU   strict: ink in both / ink in either
//   F1    ink within a distance: the share of the first mask's ink that has ink of the second
//         within that many dots, and the reverse, as F1
"use strict";
const zlib = require("node:zlib");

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

// The mask as `width` x `height` dots, each of its dots a block of `k` x `k`: cut where it is
// larger, blank where it is smaller.
function enlarged(mask, k, width, height) {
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

// Each row dilated sideways by `reach` dots.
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

// How many ink dots of `a` have ink of `b` within `radius` dots (a disc).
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

// IoU and the F1 within `radius` dots of two masks of `width` x `height`.
function score(a, b, width, height, radius) {
  let both = 0, either = 0, inkA = 0, inkB = 0;
  for (let i = 0; i < width * height; i++) {
    both += a[i] & b[i];
    either += a[i] | b[i];
    inkA += a[i];
    inkB += b[i];
  }
  const recall = inkA ? covered(a, b, width, height, radius) / inkA : 1;
  const precision = inkB ? covered(b, a, width, height, radius) / inkB : 1;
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

module.exports = { inkOf, enlarged, score, median };
