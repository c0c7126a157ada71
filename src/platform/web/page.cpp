// The calls between the program and the page's script. The waits are asynchronous in the page: the
// program is built with ASYNCIFY, so a wait unwinds the program's stack, lets the page's event loop run,
// and rewinds it when the page resolves the wait.
#include "platform/web/page.h"

#include <emscripten.h>

// clang-format off
EM_JS(void, numora_show_on_terminal, (const uint8_t* bytes, size_t length), {
  Module.page.showOnTerminal(HEAPU8.slice(bytes, bytes + length));
});
EM_JS(size_t, numora_take_typed_bytes, (uint8_t* buffer, size_t max_bytes), {
  return Module.page.takeTypedBytes(HEAPU8.subarray(buffer, buffer + max_bytes));
});
EM_ASYNC_JS(void, numora_wait_for_typed_bytes, (int timeout_ms), {
  await Module.page.waitForTypedBytes(timeout_ms);
});
EM_JS(double, numora_date_now, (), { return Date.now(); });
EM_JS(void, numora_drop_typed_bytes, (), { Module.page.dropTypedBytes(); });
EM_ASYNC_JS(void, numora_yield_to_page, (), { await Module.page.yieldToPage(); });
EM_ASYNC_JS(void, numora_sleep, (int milliseconds), {
  await new Promise(resolve => setTimeout(resolve, milliseconds));
});
EM_JS(void, numora_write_standard_output, (const uint8_t* bytes, size_t length), {
  Module.page.writeStandardOutput(HEAPU8.slice(bytes, bytes + length));
});
EM_JS(void, numora_write_standard_error, (const uint8_t* bytes, size_t length), {
  Module.page.writeStandardError(HEAPU8.slice(bytes, bytes + length));
});
EM_JS(void, numora_offer_print_job, (const uint8_t* bytes, size_t length, const uint8_t* pages, size_t pages_length), {
  Module.page.offerPrintJob(HEAPU8.slice(bytes, bytes + length), HEAPU8.slice(pages, pages + pages_length));
});
// clang-format on

namespace page {
namespace {
const uint8_t* BytesOf(std::string_view text) { return reinterpret_cast<const uint8_t*>(text.data()); }
}  // namespace

void ShowOnTerminal(std::string_view bytes) { numora_show_on_terminal(BytesOf(bytes), bytes.size()); }
size_t TakeTypedBytes(uint8_t* buffer, size_t max_bytes) { return numora_take_typed_bytes(buffer, max_bytes); }
void WaitForTypedBytes(int timeout_ms) { numora_wait_for_typed_bytes(timeout_ms); }
void DropTypedBytes() { numora_drop_typed_bytes(); }
void YieldToPage() { numora_yield_to_page(); }
void Sleep(int milliseconds) { numora_sleep(milliseconds); }
double MonotonicMs() { return emscripten_get_now(); }
double WallClockMs() { return numora_date_now(); }
void WriteStandardOutput(std::string_view bytes) { numora_write_standard_output(BytesOf(bytes), bytes.size()); }
void WriteStandardError(std::string_view text) { numora_write_standard_error(BytesOf(text), text.size()); }
void OfferPrintJob(std::string_view bytes, std::string_view pages) {
  numora_offer_print_job(BytesOf(bytes), bytes.size(), BytesOf(pages), pages.size());
}

}  // namespace page
