/*
 * Separates a telnet byte stream into caller data and option negotiation, and escapes the node's
 * bytes on the way out. Decode runs a byte-by-byte state machine whose state lives in the codec,
 * so a command may be split across calls at any byte. Command acts on the byte after a 255, and
 * Negotiate on the option that completes a request. The on flags Negotiate sets steer the CR
 * handling of both Decode and Encode.
 */
#include "platform/telnet_codec.h"

namespace morv {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

bool NodeSupports(unsigned char option) {
  return option == telnet::Binary || option == telnet::Echo ||
         option == telnet::SuppressGoAhead;
}

// The caller echoing too would show every key twice.
bool CallerSupports(unsigned char option) {
  return option == telnet::Binary || option == telnet::SuppressGoAhead;
}

void Send(std::string& out, unsigned char verb, unsigned char option) {
  out += static_cast<char>(telnet::Iac);
  out += static_cast<char>(verb);
  out += static_cast<char>(option);
}

}  // namespace

std::string TelnetCodec::Greeting() {
  std::string out;
  for (unsigned char option : {telnet::Echo, telnet::SuppressGoAhead, telnet::Binary}) {
    if (!us_[option].on) {
      // Remembered so that Negotiate takes the caller's DO as the answer to this offer and stays
      // silent. The option itself stays off until that answer arrives.
      us_[option].asked = true;
      Send(out, telnet::Will, option);
    }
    if (CallerSupports(option) && !him_[option].on) {
      him_[option].asked = true;
      Send(out, telnet::Do, option);
    }
  }
  return out;
}

void TelnetCodec::AssumeAgreed() {
  for (unsigned char option : {telnet::Echo, telnet::SuppressGoAhead, telnet::Binary}) {
    // On with nothing asked: a caller repeating its DO or WILL then gets no answer, since nothing
    // changes.
    us_[option] = {true, false};
    if (CallerSupports(option)) him_[option] = {true, false};
  }
}

void TelnetCodec::Decode(std::string_view in, std::string& data, std::string& replies) {
  for (char ch : in) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (state_) {
      case State::Data:
        if (c == telnet::Iac) {
          state_ = State::Command;
        } else if (crPending_ && (ch == '\0' || ch == kLf)) {
          // The CR already went to the data, so its partner is dropped. In CR CR LF the second CR
          // is data and sets the flag again, so only the LF is lost and two CRs remain.
          crPending_ = false;
        } else {
          crPending_ = ch == kCr && !CallerBinary();
          data += ch;
        }
        break;
      case State::Command:
        Command(c, data);
        break;
      case State::Option:
        Negotiate(verb_, c, replies);
        state_ = State::Data;
        break;
      case State::Sub:
        if (c == telnet::Iac) state_ = State::SubCommand;
        break;
      case State::SubCommand:
        if (c == telnet::Se) {
          state_ = State::Data;
        } else if (c == telnet::Iac) {
          state_ = State::Sub;  // a doubled 255 inside the subnegotiation
        } else {
          // A command where the end belonged: the subnegotiation lost its end, and the
          // command is taken as one, so a broken client cannot swallow the session.
          Command(c, data);
        }
        break;
    }
  }
}

void TelnetCodec::Command(unsigned char c, std::string& data) {
  switch (c) {
    case telnet::Iac:
      data += static_cast<char>(telnet::Iac);
      // This 255 is a data byte, so a NUL or LF after it no longer belongs to an earlier CR.
      crPending_ = false;
      state_ = State::Data;
      break;
    case telnet::Will:
    case telnet::Wont:
    case telnet::Do:
    case telnet::Dont:
      verb_ = c;
      state_ = State::Option;
      break;
    case telnet::Sb:
      state_ = State::Sub;
      break;
    default:
      state_ = State::Data;  // NOP, go-ahead, break, are-you-there ...: nothing to do
      break;
  }
}

void TelnetCodec::Negotiate(unsigned char verb, unsigned char option, std::string& replies) {
  switch (verb) {
    case telnet::Do: {
      if (!NodeSupports(option)) {
        if (!refusedDo_[option]) Send(replies, telnet::Wont, option);
        refusedDo_[option] = true;
        return;
      }
      Side& side = us_[option];
      if (side.on) return;
      side.on = true;
      // An answer goes out only when the caller began. After the greeting's WILL ECHO, a DO ECHO
      // just turns the option on; an unprompted DO gets a WILL.
      if (!side.asked) Send(replies, telnet::Will, option);
      side.asked = false;
      return;
    }
    case telnet::Dont: {
      Side& side = us_[option];
      // A refusal settles our offer, so a later DO counts as the caller's own request and is
      // answered. An option that was off already needs no reply, which also covers unsupported
      // ones.
      side.asked = false;
      if (!side.on) return;
      side.on = false;
      Send(replies, telnet::Wont, option);
      return;
    }
    case telnet::Will: {
      if (!CallerSupports(option)) {
        if (!refusedWill_[option]) Send(replies, telnet::Dont, option);
        refusedWill_[option] = true;
        return;
      }
      Side& side = him_[option];
      if (side.on) return;
      side.on = true;
      if (!side.asked) Send(replies, telnet::Do, option);
      side.asked = false;
      return;
    }
    case telnet::Wont: {
      Side& side = him_[option];
      side.asked = false;
      if (!side.on) return;
      side.on = false;
      Send(replies, telnet::Dont, option);
      return;
    }
    default:
      return;
  }
}

void TelnetCodec::Encode(std::string_view in, std::string& out) const {
  const bool binary = NodeBinary();
  for (char ch : in) {
    out += ch;
    if (static_cast<unsigned char>(ch) == telnet::Iac) {
      out += ch;
    } else if (ch == kCr && !binary) {
      // The NUL marks a bare CR, and a following LF is still sent: CR LF leaves as CR NUL LF.
      out += '\0';
    }
  }
}

}  // namespace morv
