// The telnet side of a network line: the caller's bytes with telnet's commands taken out, the
// node's bytes made safe for telnet, and the option negotiation a caller's terminal program
// expects from a host that echoes and sends 8-bit data.
//
// The node offers to echo, to suppress go-ahead both ways and to send and receive binary; it
// refuses every other option, once per option. A request is answered only when it changes an
// option's state, so two programs can never answer each other in a loop. Subnegotiations and
// other commands are skipped and nothing of them is kept, however long they run.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

namespace morv {

namespace telnet {
constexpr unsigned char Iac = 255;
constexpr unsigned char Dont = 254;
constexpr unsigned char Do = 253;
constexpr unsigned char Wont = 252;
constexpr unsigned char Will = 251;
constexpr unsigned char Sb = 250;
constexpr unsigned char Se = 240;

constexpr unsigned char Binary = 0;
constexpr unsigned char Echo = 1;
constexpr unsigned char SuppressGoAhead = 3;
}  // namespace telnet

class TelnetCodec {
 public:
  // The node's offers, sent when a caller connects: WILL ECHO, WILL SUPPRESS-GO-AHEAD,
  // DO SUPPRESS-GO-AHEAD, WILL BINARY, DO BINARY.
  std::string Greeting();
  // Takes bytes from the caller, in any pieces: data goes to `data`, answers to the caller's
  // requests to `replies`.
  void Decode(std::string_view in, std::string& data, std::string& replies);
  // The node's bytes as the caller must receive them: 255 doubled, and while the node's side
  // is not binary a CR sent as CR NUL.
  void Encode(std::string_view in, std::string& out) const;

  // The caller sends binary: CR NUL and CR LF are no longer taken for a plain CR.
  bool CallerBinary() const { return him_[telnet::Binary].on; }
  // The node sends binary: a CR goes out as it is.
  bool NodeBinary() const { return us_[telnet::Binary].on; }
  bool NodeEchoes() const { return us_[telnet::Echo].on; }
  // A call taken over from an earlier run of the node, whose greeting the caller agreed to.
  void AssumeAgreed();

 private:
  enum class State { Data, Command, Option, Sub, SubCommand };
  struct Side {
    bool on = false;
    bool asked = false;  // our request is out, its answer is not in yet
  };
  void Command(unsigned char c, std::string& data);
  void Negotiate(unsigned char verb, unsigned char option, std::string& replies);

  State state_ = State::Data;
  unsigned char verb_ = 0;
  bool crPending_ = false;  // a CR arrived; a NUL or LF after it belongs to it
  std::array<Side, 256> us_{};   // options of the node's side (the caller says DO / DONT)
  std::array<Side, 256> him_{};  // options of the caller's side (the caller says WILL / WONT)
  std::bitset<256> refusedDo_;    // unsupported options already refused once
  std::bitset<256> refusedWill_;
};

}  // namespace morv
