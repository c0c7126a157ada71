// The page as hosts serve it: under its own strict Content-Security-Policy with every style of the
// terminal kept, its files sent precompressed within their budget, offline from its service worker once
// loaded, installable as a web app, from disk with its font and no service worker, and its server's
// answer to a port in use.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "page_support.h"
#include "support/screen_scenarios.h"

namespace web {
namespace {

using PageHost = PageTest;

// How long a service worker may take to keep the page's files and take the page, on a loaded machine.
constexpr std::chrono::milliseconds kWorkerTimeout{30000};

// Every cell's text with its computed colours and display, and the rows' colour, font and size, once
// the terminal has drawn its last change.
constexpr const char* kTerminalStyles = R"((async () => {
  for (let i = 0; i < 3; ++i) await new Promise(resolve => requestAnimationFrame(resolve));
  const rows = document.querySelector('.xterm-rows');
  const box = rows.getBoundingClientRect();
  const style = getComputedStyle(rows);
  const out = [style.color, style.fontFamily, Math.round(box.width), Math.round(box.height)];
  for (const span of rows.querySelectorAll('span')) {
    const cell = getComputedStyle(span);
    out.push(`${span.textContent}:${cell.color}/${cell.backgroundColor}/${cell.display}`);
  }
  return out.join('|');
})())";

std::string TerminalStylesAtTheCountQuestion(bool strict) {
  BrowserSession session(PageOptions{.strict_policy = strict});
  EXPECT_TRUE(session.Ready()) << session.Failure();
  if (!session.Ready()) return "";
  e2e::StartAtCountQuestion(session);
  session.Settle();
  std::string styles = session.Evaluate(kTerminalStyles);
  EXPECT_EQ(session.Evaluate("document.querySelectorAll('style').length"), "0") << "a <style> element in the page";
  return styles;
}

// Under the page's own policy (no inline style, no eval) the terminal looks exactly as without one:
// xterm.js's computed rules and each cell's colours all apply, and nothing is refused (the session checks
// that at its end).
TEST_F(PageHost, StrictPolicyKeepsEveryStyleOfTheTerminal) {
  const std::string plain = TerminalStylesAtTheCountQuestion(false);
  const std::string strict = TerminalStylesAtTheCountQuestion(true);
  ASSERT_NE(plain.find("rgb(0, 0, 170)"), std::string::npos) << "no PC blue on the screen: " << plain;
  EXPECT_EQ(strict, plain);
}

// The files the page loads arrive compressed (all but the smallest), together at most 250 KB; the font is
// the cut one.
TEST_F(PageHost, FilesArriveCompressedWithinTheirBudget) {
  BrowserSession session;
  ASSERT_TRUE(session.Ready()) << session.Failure();
  ASSERT_TRUE(session.WaitForRow(1, Asked(kStartPrompt))) << session.Dump();
  const std::string report = session.Evaluate(R"((() => {
    const entries = [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')];
    let total = 0;
    const plain = [];
    for (const entry of entries) {
      const name = new URL(entry.name).pathname.split('/').pop() || 'index.html';
      if (!/\.(html|js|css|wasm|woff2)$/.test(name)) continue;
      total += entry.encodedBodySize;
      if (entry.decodedBodySize > 1024 && !name.endsWith('.woff2') && entry.encodedBodySize >= entry.decodedBodySize) {
        plain.push(name);
      }
    }
    const font = entries.some(entry => entry.name.endsWith('/numora_mono.woff2') && entry.decodedBodySize < 40000);
    return `${total} ${font ? 'cut-font' : 'no-cut-font'} ${plain.join(',') || 'all-compressed'}`;
  })())");
  const size_t total = std::stoul(report.substr(1));
  EXPECT_LE(total, 250000u) << report;
  EXPECT_NE(report.find("cut-font"), std::string::npos) << report;
  EXPECT_NE(report.find("all-compressed"), std::string::npos) << report;
}

// Once loaded from its server, the page runs without a network: its service worker keeps its files.
TEST_F(PageHost, ServedPageRunsWithoutANetworkOnceLoaded) {
  BrowserSession session;
  ASSERT_TRUE(session.Ready()) << session.Failure();
  ASSERT_TRUE(session.WaitUntil(
      [&] { return session.Evaluate("navigator.serviceWorker.controller !== null") == "true"; }, kWorkerTimeout))
      << "the service worker never took the page";
  ASSERT_TRUE(session.SetNetwork(false)) << session.Failure();
  session.Reload();
  ASSERT_TRUE(session.WaitForRow(1, Asked(kStartPrompt))) << session.Dump();
  ASSERT_NO_FATAL_FAILURE(e2e::StartAtCountQuestion(session));
  EXPECT_EQ(session.Evaluate("document.fonts.check('16px \"NUMORA Mono\"', '\\u2554\\u2550\\u2557')"), "true");
  ASSERT_TRUE(session.SetNetwork(true)) << session.Failure();
}

// A new build's service worker waits while a page of the old build is open: the open page goes on with
// the old build's files, never the program's script of one build and the WebAssembly of another.
TEST_F(PageHost, NewBuildsServiceWorkerWaitsWhileAPageOfTheOldOneIsOpen) {
  BrowserSession session;
  ASSERT_TRUE(session.Ready()) << session.Failure();
  ASSERT_TRUE(session.WaitUntil(
      [&] { return session.Evaluate("navigator.serviceWorker.controller !== null") == "true"; }, kWorkerTimeout))
      << "the service worker never took the page";
  ASSERT_TRUE(session.Rebuild()) << session.Failure();
  // What the registration holds once the new worker has installed (or 20 seconds have passed).
  EXPECT_EQ(session.Evaluate(R"((async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    let update = 'updated';
    await registration.update().catch(error => { update = `update failed: ${error.message}`; });
    for (let i = 0; i < 1000 && !registration.waiting; ++i) await new Promise(resolve => setTimeout(resolve, 20));
    const kept = await caches.keys();
    return `${update}, waiting ${registration.waiting !== null}, installing ${registration.installing !== null}, ` +
      `the page's worker active ${registration.active === navigator.serviceWorker.controller}, ${kept.length} caches`;
  })())"),
            "\"updated, waiting true, installing false, the page's worker active true, 2 caches\"")
      << "the new worker did not wait beside the old one, each with its files";
}

// Served, the page is a web app a browser installs: its manifest names it, its icons are the sizes it
// says, and Chromium finds nothing against installing it.
TEST_F(PageHost, ServedPageInstallsAsAWebApp) {
  BrowserSession session;
  ASSERT_TRUE(session.Ready()) << session.Failure();
  EXPECT_EQ(session.Evaluate(R"((async () => {
    const manifest = await (await fetch(document.querySelector('link[rel=manifest]').href)).json();
    const icons = await Promise.all(manifest.icons.map(icon => new Promise(resolve => {
      const image = new Image();
      image.onload = () => resolve(icon.sizes === `${image.naturalWidth}x${image.naturalHeight}`);
      image.onerror = () => resolve(false);
      image.src = new URL(icon.src, location.href);
    })));
    return [manifest.name, manifest.theme_color, manifest.icons.length, icons.every(Boolean)];
  })())"),
            "[\"NUMORA v1.02\",\"#0000AA\",2,true]");
  std::optional<std::vector<std::string>> errors = session.InstallabilityErrors();
  if (!errors) GTEST_SKIP() << "only Chromium tells why it would not install a page (" << BrowserName() << ")";
  std::string all;
  for (const std::string& error : *errors) all += error + " ";
  EXPECT_TRUE(errors->empty()) << all;
}

// From disk the page has its font (from the stylesheet that holds it) and no service worker.
TEST_F(PageHost, PageFromDiskHasItsFontAndNoServiceWorker) {
  BrowserSession session(PageOptions{.from_disk = true});
  ASSERT_TRUE(session.Ready()) << session.Failure();
  ASSERT_TRUE(session.WaitForRow(1, Asked(kStartPrompt))) << session.Dump();
  EXPECT_EQ(session.Evaluate("[window.numoraHost.fromDisk, document.fonts.check('16px \"NUMORA Mono\"', "
                             "'\\u2554\\u2550\\u2557'), !navigator.serviceWorker || "
                             "navigator.serviceWorker.controller === null]"),
            "[true,true,true]");
}

// The page's server on a port in use says so in one line, with a port to try, and ends with status 1.
TEST_F(PageHost, ServerOnAPortInUseSaysSoInOneLine) {
  const int taken = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(taken, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(taken, 1), 0);
  ASSERT_EQ(getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const int port = ntohs(address.sin_port);
  const std::string command = "node '" NUMORA_SOURCE_DIR "/scripts/serve_page.mjs' '" NUMORA_WEB_PAGE "' " +
                              std::to_string(port) + " 2>&1 >/dev/null";
  FILE* server = popen(command.c_str(), "r");
  ASSERT_NE(server, nullptr);
  std::string said;
  char block[512];
  for (size_t count; (count = fread(block, 1, sizeof block, server)) > 0;) said.append(block, count);
  const int status = pclose(server);
  close(taken);
  EXPECT_EQ(said, "port " + std::to_string(port) + " is in use; try: bash scripts/web.sh serve " +
                      std::to_string(port + 1) + "\n");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

}  // namespace
}  // namespace web
