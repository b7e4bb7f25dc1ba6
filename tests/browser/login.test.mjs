// The login page of tovrik-server in headless Chromium: the form is filled in as a user would,
// and the page must end in the navigation to tovrik://auth/callback with the sign-in's state
// and a one-time code. A wrong password must not get there.
//   node login.test.mjs <path of tovrik-server>
import { chromium } from 'playwright-core';
import { spawn } from 'node:child_process';
import { createHash, randomBytes } from 'node:crypto';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';

const serverPath = process.argv[2] ?? process.env.TOVRIK_SERVER;
const chromiumPath = process.env.TOVRIK_CHROMIUM ?? '/usr/bin/chromium';
const base64url = (bytes) => Buffer.from(bytes).toString('base64url');

const home = mkdtempSync(join(tmpdir(), 'tovrik-browser-'));
const password = base64url(randomBytes(12));
writeFileSync(join(home, 'users.json'),
              JSON.stringify([{ email: 'ana@example.com', password, access: 'tester' }]));

function startServer() {
  // The account database goes in the test's own folder.
  const server = spawn(serverPath, ['--port', '0', '--users-file', join(home, 'users.json')],
                       { stdio: ['ignore', 'pipe', 'inherit'],
                         env: { ...process.env, XDG_DATA_HOME: home } });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.stdout.on('data', (chunk) => {
      const match = /listening on (http:\/\/\S+)/.exec(chunk.toString());
      if (match) resolve({ server, url: match[1] });
    });
  });
}

// Opens the login page for a fresh sign-in, signs in with `pass`, and reports the first
// navigation to the tovrik: scheme (or none).
async function signIn(browser, url, pass) {
  const state = base64url(randomBytes(24));
  const verifier = base64url(randomBytes(32));
  const challenge = base64url(createHash('sha256').update(verifier).digest());
  const login = `${url}login?state=${state}&code_challenge=${challenge}` +
                `&redirect_uri=${encodeURIComponent('tovrik://auth/callback')}`;
  const page = await browser.newPage();
  let callback = null;
  const seen = (u) => { if (!callback && u.startsWith('tovrik:')) callback = u; };
  page.on('request', (request) => seen(request.url()));
  page.on('framenavigated', (frame) => seen(frame.url()));
  page.on('requestfailed', (request) => seen(request.url()));
  const response = await page.goto(login);
  assert.equal(response.status(), 200);
  await page.fill('#email', 'ana@example.com');
  await page.fill('#password', pass);
  const submitted = page.waitForResponse((r) => r.url().endsWith('/login') && r.request().method() === 'POST');
  await page.click('button[type=submit]');
  const reply = await submitted;
  // The browser follows the redirect itself; give it the moment it needs to try the scheme.
  for (let i = 0; i < 50 && !callback && reply.status() === 303; ++i)
    await page.waitForTimeout(100);
  const location = reply.headers()['location'] ?? null;
  await page.close();
  return { state, status: reply.status(), location, callback };
}

const { server, url } = await startServer();
const browser = await chromium.launch({
  executablePath: chromiumPath,
  headless: true,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync'],
});
let failed = false;
try {
  const good = await signIn(browser, url, password);
  assert.equal(good.status, 303, 'the signed-in form redirects');
  assert.ok(good.callback, 'the browser navigated to the tovrik: scheme');
  const callback = new URL(good.callback);
  assert.equal(`${callback.protocol}//${callback.host}${callback.pathname}`, 'tovrik://auth/callback');
  assert.equal(callback.searchParams.get('state'), good.state, 'the callback carries the same state');
  assert.match(callback.searchParams.get('code') ?? '', /^[A-Za-z0-9_-]{20,}$/, 'and a one-time code');
  assert.equal(good.location, good.callback);

  const wrong = await signIn(browser, url, password + 'x');
  assert.equal(wrong.status, 401, 'a wrong password is refused');
  assert.equal(wrong.callback, null, 'and never reaches the callback');
  console.log('login page: ok');
} catch (error) {
  failed = true;
  console.error(error);
} finally {
  await browser.close();
  server.kill('SIGTERM');
  rmSync(home, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
