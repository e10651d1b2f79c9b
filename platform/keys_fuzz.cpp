// Whatever a terminal sends, the key decoder gives only PC keys (one byte, or a zero byte
// and a scan code of a key the node knows), never more keys than bytes, and once the
// sequence waits are over nothing is left pending.
#include <set>
#include <string>

#include "platform/local_keys.h"
#include "tests/support/fuzz_support.h"

using morv::KeyDecoder;
namespace scan = morv::scan;

namespace {

bool KnownScanCode(int scanCode) {
  static const std::set<int> known = [] {
    std::set<int> codes;
    for (int base : {scan::F1, scan::ShiftF1, scan::CtrlF1, scan::AltF1}) {
      for (int i = 0; i < 10; ++i) codes.insert(base + i);
    }
    for (int key : {scan::Home, scan::Up, scan::PgUp, scan::Left, scan::Right, scan::End,
                     scan::Down, scan::PgDn, scan::Ins, scan::Del, scan::CtrlLeft,
                     scan::CtrlRight, scan::CtrlEnd, scan::CtrlPgDn, scan::CtrlHome,
                     scan::CtrlPgUp, scan::CtrlUp, scan::CtrlDown}) {
      codes.insert(key);
    }
    return codes;
  }();
  return known.count(scanCode) != 0;
}

void CheckKey(const std::string& key) {
  if (key.size() == 2) {
    FUZZ_CHECK(key[0] == '\0');
    FUZZ_CHECK(KnownScanCode(static_cast<unsigned char>(key[1])));
  } else {
    FUZZ_CHECK(key.size() == 1);  // any byte, a zero too (Ctrl-@ typed on the terminal)
  }
}

}  // namespace

// Input: pieces, each a byte of milliseconds to wait before it, a byte of length, the bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morv::fuzz::FuzzInput input(data, size);
  KeyDecoder decoder;
  int64_t now = 1000;
  std::size_t fed = 0;
  std::size_t keys = 0;
  while (!input.empty()) {
    now += input.Byte() * 4;
    const std::string_view piece = input.Take(input.Byte());
    decoder.Feed(piece, now);
    fed += piece.size();
    for (std::string key = decoder.Next(now); !key.empty(); key = decoder.Next(now)) {
      CheckKey(key);
      FUZZ_CHECK(++keys <= fed);
    }
    FUZZ_CHECK(decoder.WaitNeeded(now) <= KeyDecoder::SequenceWaitMillis);
  }
  // Time runs on with no more bytes: everything pending is decided.
  for (int round = 0; round < 4; ++round) {
    now += KeyDecoder::SequenceWaitMillis;
    for (std::string key = decoder.Next(now); !key.empty(); key = decoder.Next(now)) {
      CheckKey(key);
      FUZZ_CHECK(++keys <= fed);
    }
  }
  FUZZ_CHECK(decoder.WaitNeeded(now) == 0);
  return 0;
}
