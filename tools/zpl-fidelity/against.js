// SPDX-License-Identifier: GPL-3.0-or-later
// Compares Skelvane's label pictures with those of an independent renderer, zpl-renderer-js:
// each label of a folder (NAME.203.zpl or NAME.300.zpl) is drawn at its own resolution, on the
// same media, by both, and scored as in fidelity.js (strict IoU, and ink F1 within one dot).
// Prints a table with the median F1 and fails when that median is below 0.90. Fonts differ
// between the two, so the table also scores the labels with their text fields left empty: boxes,
// graphics and bar codes (with their interpretation lines) alone. With
// --pictures DIR it writes, per label, both pictures and a difference picture (black: ink in
// both, red: only Skelvane's, blue: only zpl-renderer-js's).
// Usage: node against.js [--pictures DIR] [LABEL_FOLDER] [RENDERER]
"use strict";
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const zlib = require("node:zlib");
const { execFileSync } = require("node:child_process");
const { inkOf, enlarged, score, median } = require("./ink.js");

// 4 x 6 inch media as in fidelity.js: a whole number of dots at 8 and 12 dots/mm.
const LABEL_MM = { width: 101.5, height: 152.25 };
const DOTS_PER_MM = { 203: 8, 300: 12 };
const LEAST_MEDIAN_F1 = 0.9;

const args = process.argv.slice(2);
let pictures = null;
const pictureFlag = args.indexOf("--pictures");
if (pictureFlag >= 0) pictures = args.splice(pictureFlag, 2)[1];
const folder = args[0] || path.join(__dirname, "labels");
const renderer =
  args[1] ||
  path.join(__dirname, "..", "..", "build", "tools", "zpl-render", "skelvane-zpl-render");

function ours(zpl, dpmm) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "zpl-against-"));
  const [input, output] = [path.join(work, "label.zpl"), path.join(work, "label.png")];
  try {
    fs.writeFileSync(input, zpl, "latin1");
    execFileSync(renderer, ["--dpmm", String(dpmm), "--size",
                            `${LABEL_MM.width}x${LABEL_MM.height}`, input, output],
                 { stdio: ["ignore", "ignore", "ignore"] });
    return fs.readFileSync(output);
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

// The label with the data of its text fields taken out: every field that draws no bar code or
// graphic is left empty.
function withoutText(zpl) {
  return zpl
    .split(/(?=\^FS)/i)
    .map((field) => (/\^(B[0-9A-Z]|G[BCDEF]|XG|IM)/i.test(field)
      ? field
      : field.replace(/(\^F[DV])[\s\S]*$/i, "$1")))
    .join("");
}

// An RGB picture as a PNG (no filtering).
function pngOf(width, height, rgb) {
  const raw = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y++) {
    rgb.copy(raw, y * (width * 3 + 1) + 1, y * width * 3, (y + 1) * width * 3);
  }
  const chunk = (type, data) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(zlib.crc32 ? zlib.crc32(body) : crc32(body));
    return Buffer.concat([length, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // depth
  header[9] = 2; // RGB
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", zlib.deflateSync(raw)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

// For a Node.js older than zlib.crc32.
function crc32(bytes) {
  let crc = 0xffffffff;
  for (const byte of bytes) {
    crc ^= byte;
    for (let k = 0; k < 8; k++) crc = crc & 1 ? (crc >>> 1) ^ 0xedb88320 : crc >>> 1;
  }
  return (crc ^ 0xffffffff) >>> 0;
}

// Ink of each as black, or as red (only ours) and blue (only theirs) where they differ.
function picturesOf(a, b, width, height) {
  const make = () => Buffer.alloc(width * height * 3, 255);
  const [pa, pb, pd] = [make(), make(), make()];
  for (let i = 0; i < width * height; i++) {
    const p = i * 3;
    if (a[i]) pa.fill(0, p, p + 3);
    if (b[i]) pb.fill(0, p, p + 3);
    if (a[i] && b[i]) pd.fill(0, p, p + 3);
    else if (a[i]) (pd[p + 1] = 0), (pd[p + 2] = 0);
    else if (b[i]) (pd[p] = 0), (pd[p + 1] = 0);
  }
  return { ours: pngOf(width, height, pa), theirs: pngOf(width, height, pb),
           diff: pngOf(width, height, pd) };
}

async function main() {
  const { ready } = require("zpl-renderer-js");
  const { api } = await ready;
  if (pictures) fs.mkdirSync(pictures, { recursive: true });
  const files = fs.readdirSync(folder).filter((f) => /\.(203|300)\.zpl$/.test(f)).sort();
  const f1s = [];
  const bareF1s = [];
  console.log("label                          dots/mm    IoU     F1   without text: IoU     F1");
  for (const file of files) {
    const dpmm = DOTS_PER_MM[file.match(/\.(203|300)\.zpl$/)[1]];
    const zpl = fs.readFileSync(path.join(folder, file), "latin1");
    const width = Math.round(LABEL_MM.width * dpmm);
    const height = Math.round(LABEL_MM.height * dpmm);
    const both = async (program) => {
      const png = await api.zplToBase64Async(program, LABEL_MM.width, LABEL_MM.height, dpmm);
      return [enlarged(inkOf(ours(program, dpmm)), 1, width, height),
              enlarged(inkOf(Buffer.from(png, "base64")), 1, width, height)];
    };
    const [mine, theirs] = await both(zpl);
    const { iou, f1 } = score(mine, theirs, width, height, 1);
    const bare = score(...(await both(withoutText(zpl))), width, height, 1);
    f1s.push(f1);
    bareF1s.push(bare.f1);
    console.log(`${file.padEnd(30)} ${String(dpmm).padStart(7)} ${iou.toFixed(3).padStart(6)} ` +
                `${f1.toFixed(3).padStart(6)} ${bare.iou.toFixed(3).padStart(19)} ` +
                `${bare.f1.toFixed(3).padStart(6)}`);
    if (pictures) {
      const name = path.join(pictures, file.replace(/\.zpl$/, ""));
      const drawn = picturesOf(mine, theirs, width, height);
      fs.writeFileSync(`${name}.skelvane.png`, drawn.ours);
      fs.writeFileSync(`${name}.zpl-renderer-js.png`, drawn.theirs);
      fs.writeFileSync(`${name}.difference.png`, drawn.diff);
    }
  }
  const m = median(f1s);
  console.log("");
  console.log(`median F1 of ${f1s.length} labels: ${m.toFixed(3)} (at least ${LEAST_MEDIAN_F1}); ` +
              `without text: ${median(bareF1s).toFixed(3)}`);
  return m >= LEAST_MEDIAN_F1;
}

main().then(
  (good) => process.exit(good ? 0 : 1),
  (error) => {
    console.error(error);
    process.exit(1);
  },
);
