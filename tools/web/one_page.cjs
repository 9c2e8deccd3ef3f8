// Writes the page as one file, so that a visitor's browser asks for nothing
// more than it to run either program: each <script src="NAME"></script>
// of the html becomes that script, minified, and the module's element,
// <script type="application/octet-stream" ... src="NAME"></script>, holds
// the module's bytes in base64.
//   node one_page.cjs PAGE.html OUT.html NAME=FILE...
// Minifying takes Debian's terser (node-terser), found with
// NODE_PATH=/usr/share/nodejs.
'use strict';

const fs = require('fs');
const {minify} = require('terser');

async function Main() {
  const [page, out, ...named] = process.argv.slice(2);
  const files = new Map(named.map((pair) => pair.split('=')));
  let html = fs.readFileSync(page, 'utf8');
  for (const [name, file] of files) {
    const source = ` src="${name}"></script>`;
    const script = `<script${source}`;
    // The module's element keeps its other attributes (its id).
    const module = new RegExp(`(<script [^>]*type="application/octet-stream"[^>]*)${source.replace(/\./g, '\\.')}`);
    if (html.includes(script)) {
      const {code} = await minify(fs.readFileSync(file, 'utf8'));
      if (/<\/script/i.test(code)) throw new Error(`${file} holds </script, which would end it inside the page`);
      html = html.replace(script, () => `<script>${code}</script>`);
    } else if (module.test(html)) {
      const base64 = fs.readFileSync(file).toString('base64');
      html = html.replace(module, (element, start) => `${start}>${base64}</script>`);
    } else {
      throw new Error(`${page} has no script element for ${name}`);
    }
  }
  fs.writeFileSync(out, html);
}

Main().catch((error) => {
  console.error(error.message);
  process.exit(1);
});
