/*
 * Turns the text of the --max-memory option into a byte count and hands it to the host's memory
 * budget. ParseMemorySize serves both as the option's check and as the reader in ApplyMaxMemory,
 * so the two agree on what counts as a size.
 */
#include "app/memory_option.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <limits>

#include "host/base/memory_budget.h"

namespace tressor {

std::optional<uint64_t> ParseMemorySize(std::string_view text) {
  size_t i = 0;
  uint64_t n = 0;
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
    // Tests before multiplying, since unsigned arithmetic would wrap silently: n * 10 + digit fits
    // exactly when n is at most (kMax - digit) / 10.
    if (n > (kMax - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  if (i == 0) return std::nullopt;
  std::string unit;
  for (; i < text.size(); ++i) unit += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
  int shift = 0;
  if (!unit.empty() && unit != "b") {
    const std::string letters = "kmgt";
    const size_t power = letters.find(unit[0]);
    const std::string rest = unit.substr(1);
    if (power == std::string::npos || !(rest.empty() || rest == "b" || rest == "ib")) return std::nullopt;
    shift = 10 * static_cast<int>(power + 1);
  }
  // The shift must not push bits off the top. For "4G", power is 2, so shift is 30 and the result
  // is 4 << 30 = 4294967296.
  if (n == 0 || n > (kMax >> shift)) return std::nullopt;
  return n << shift;
}

void AddMaxMemoryOption(CLI::App& command, std::string& size) {
  command
      .add_option("--max-memory", size,
                  "the memory the objects' outputs may take, e.g. 512M or 4G (default: half of the physical memory)")
      ->check([](const std::string& text) {
        // CLI11 takes an empty string as acceptance and anything else as the error text.
        return ParseMemorySize(text) ? std::string() : "not a size: a whole number of bytes, or with K, M, G or T after it";
      });
}

void ApplyMaxMemory(const std::string& size) {
  if (size.empty()) return;
  const std::optional<uint64_t> bytes = ParseMemorySize(size);
  if (bytes) TheMemoryBudget().SetLimit(*bytes);
}

void TakeMemoryShare(unsigned workers) {
  MemoryBudget& budget = TheMemoryBudget();
  if (workers > 1) budget.SetLimit(std::max<uint64_t>(budget.Limit() / workers, 1));
}

}  // namespace tressor
