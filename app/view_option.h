#pragma once
// The --view option of frames and animate: how the pictures of a range of frames are framed.
//
//   union            every picture alike, around the union of every frame's drawing
//   each             every picture around its own drawing (frames only)
//   X0,Y0,X1,Y1      every picture around this box of the top view, in world units (scene x
//                    to the right, scene y up), as the union view frames its union
//
// A box is four finite numbers within the range of a float (the drawing's points are
// floats), X0 < X1 and Y0 < Y1; anything else is a bad command line.

#include <optional>
#include <string>
#include <string_view>

#include "app/commands.h"

namespace CLI {
class App;
}

namespace tressor {

// The framing `text` gives (the words in either case); nullopt and *why, a sentence that
// names what is wrong, for anything else.
std::optional<Framing> ParseFraming(std::string_view text, std::string* why);

// Adds --view to a command, checked as it is parsed; `each` says whether the command takes
// "each".
void AddViewOption(CLI::App& command, std::string& text, bool each);

}  // namespace tressor
