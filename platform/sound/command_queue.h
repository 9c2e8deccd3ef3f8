// The hand-over of speaker commands from the program to the sound card's
// thread: a fixed ring with one writer and one reader, lock-free, so that
// neither side ever waits for the other.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace pc::sound {

// One thing the program did to the speaker, stamped with when it did it.
struct SpeakerCommand {
  enum class Kind : std::uint8_t { ToneOn, ToneOff, Bell };
  Kind kind = Kind::ToneOff;
  std::uint16_t tone_hz = 0;
  std::int64_t time_ns = 0;  // steady clock
};

class CommandQueue {
 public:
  static constexpr std::size_t Capacity = 256;

  // Program side: hands a command over; false when the ring is full.
  bool Push(const SpeakerCommand& command) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) == Capacity) return false;
    slots_[tail % Capacity] = command;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }

  // Sound side: the oldest command not yet taken, or null.
  const SpeakerCommand* Front() const {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return nullptr;
    return &slots_[head % Capacity];
  }

  // Sound side: takes the command that Front showed.
  void Pop() { head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

 private:
  std::array<SpeakerCommand, Capacity> slots_{};
  std::atomic<std::size_t> head_{0};
  std::atomic<std::size_t> tail_{0};
};

}  // namespace pc::sound
