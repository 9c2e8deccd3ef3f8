// Converts an X window dump (xwd, 24-bit TrueColor in 32-bit pixels, as Xvfb
// writes it) to PNG.
//
//   node xwd_to_png.cjs IN.xwd OUT.png
'use strict';

const fs = require('fs');
const {PNG} = require('pngjs');

const [input, output] = process.argv.slice(2);
const dump = fs.readFileSync(input);
const field = (index) => dump.readUInt32BE(index * 4);
const headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7);
const bitsPerPixel = field(11), bytesPerLine = field(12), colours = field(19);
if (bitsPerPixel !== 32) throw new Error(`${input}: ${bitsPerPixel} bits a pixel, not 32`);
const start = headerSize + colours * 12;
const png = new PNG({width, height});
for (let y = 0; y < height; ++y) {
  for (let x = 0; x < width; ++x) {
    const pixel = byteOrder === 0 ? dump.readUInt32LE(start + y * bytesPerLine + x * 4)
                                  : dump.readUInt32BE(start + y * bytesPerLine + x * 4);
    const at = (y * width + x) * 4;
    png.data[at] = (pixel >> 16) & 0xff;
    png.data[at + 1] = (pixel >> 8) & 0xff;
    png.data[at + 2] = pixel & 0xff;
    png.data[at + 3] = 0xff;
  }
}
fs.writeFileSync(output, PNG.sync.write(png));
