// The page as visitors see it, for docs/web: headless Chromium with device
// emulation at a phone's size (touch, zolty's request typed by taps), a
// narrow window and a laptop's, each a PNG of the whole window; and the
// accessibility tree of zolty's menu as a screen reader gets it.
//
//   node page_shots.cjs --page DIR --out DIR
'use strict';

const fs = require('fs');
const path = require('path');
const {Serve, Launch} = require('../../tests/web/browser.cjs');
const {InstallHarness} = require('../../tests/web/harness.cjs');

function Arguments() {
  const options = {};
  const argv = process.argv.slice(2);
  for (let i = 0; i < argv.length; i += 2) options[argv[i].replace(/^--/, '')] = argv[i + 1];
  return options;
}

const Shots = [
  {file: 'page_390x844.png', width: 390, height: 844, isMobile: true, hasTouch: true},
  {file: 'page_508x800.png', width: 508, height: 800},
  {file: 'page_1366x768.png', width: 1366, height: 768},
];

async function Main() {
  const options = Arguments();
  const server = await Serve(options.page);
  const browser = await Launch();
  try {
    for (const shot of Shots) {
      const page = await browser.newPage();
      await InstallHarness(page);
      await page.setViewport({width: shot.width, height: shot.height, deviceScaleFactor: 1,
                              isMobile: !!shot.isMobile, hasTouch: !!shot.hasTouch});
      await page.goto(server.url, {waitUntil: 'load'});
      if (shot.hasTouch) {
        await page.tap('[data-program="zolty"]');
        await page.waitForFunction(() => pcHarness.nowMs() >= 1500, {polling: 5, timeout: 60000});
        await page.tap('#screen');
        await page.tap('#keyrow [data-key="Enter"]');
        await page.waitForFunction(() => pcHarness.nowMs() >= 4000, {timeout: 60000});
        for (const character of 'jOe') await page.keyboard.sendCharacter(character);
        await new Promise((resolve) => setTimeout(resolve, 300));
      } else {
        await page.click('[data-program="zolty"]');
        await page.waitForFunction(() => pcHarness.nowMs() >= 4500, {timeout: 60000});
      }
      if (shot.width === 1366) {
        const tree = await page.accessibility.snapshot();
        fs.writeFileSync(path.join(options.out, 'zolty_menu_accessibility.json'), JSON.stringify(tree, (key, value) => (['backendNodeId', 'loaderId', 'url'].includes(key) ? undefined : value), 1) + '\n');
      }
      await page.screenshot({path: path.join(options.out, shot.file)});
      console.log('wrote ' + path.join(options.out, shot.file));
      await page.close();
    }
  } finally {
    await browser.close();
    server.stop();
  }
}

Main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
