// The request's ten questions and the labels that stand before their answers
// in "zolty.req": what zolty asks, and what the door checks a file against.
#pragma once

#include <array>
#include <string_view>

namespace requester {

struct Question {
  std::string_view prompt;
  std::string_view label;  // what stands before the answer in the request file
};

constexpr std::array<Question, 10> Questions = {{
    {"What is jo alias", "alias : "},
    {"What is jo email address", "email : "},
    {"What should the ascii say", "should say         : "},
    {"Pic, Logo, Or Menu", "type of ascii      : "},
    {"Why is zolty so elite", "zolty's elite cuz  : "},
    {"Why do you want a zolty ascii", "do me an ascii cuz : "},
    {"Do you even know who zolty is", "who zolty is       : "},
    {"How big is your penis", "penis size         : "},
    {"How big is zolty's penis", "zolty's penis size : "},
    {"oh yeah, what channels are you usually in", "irc channels       : "},
}};

constexpr std::string_view RequestFileName = "zolty.req";

}  // namespace requester
