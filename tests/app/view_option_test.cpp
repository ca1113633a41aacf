// The --view option of frames and animate: its words, its boxes and what it refuses.

#include <gtest/gtest.h>

#include <string>

#include "app/view_option.h"

namespace {

using tressor::FrameView;

// Runs ParseFraming over one table of texts and checks either the framing it returns or the reason
// it gives for refusing. Words match in any case, while a box needs exactly four finite numbers,
// without stray spaces, and each upper bound above its lower one. The 1e39 row is finite as a
// double but beyond the range of a float.
TEST(ViewOption, TakesTheWordsAndBoxesAndNamesWhatIsWrong) {
  struct Case {
    const char* text;
    // Filler in the refused rows, where neither the view nor the box is looked at.
    FrameView view;
    tressor::ViewBounds box;
    const char* why;  // empty: taken
  } cases[] = {
      {"union", FrameView::Union, {}, ""},
      {"EACH", FrameView::Each, {}, ""},
      {"-5,-2.5,10,1e3", FrameView::Box, {-5, -2.5, 10, 1000}, ""},
      {"0,0,1e-30,1e-30", FrameView::Box, {0, 0, 1e-30, 1e-30}, ""},
      {"zoom", FrameView::Union, {}, "union, each or a box X0,Y0,X1,Y1 in world units, not \"zoom\""},
      {"", FrameView::Union, {}, "not \"\""},
      {"1,2,3", FrameView::Union, {}, "a box is four numbers X0,Y0,X1,Y1, not 3"},
      {"1,2,3,4,5", FrameView::Union, {}, "not 5"},
      {"0,0,1,", FrameView::Union, {}, "the box's Y1 \"\" is not a finite number"},
      {"0,nan,1,1", FrameView::Union, {}, "the box's Y0 \"nan\" is not a finite number"},
      {"0,0,inf,1", FrameView::Union, {}, "the box's X1 \"inf\" is not a finite number"},
      {"0,0,1x,1", FrameView::Union, {}, "\"1x\" is not a finite number"},
      {" 0,0,1,1", FrameView::Union, {}, "\" 0\" is not a finite number"},
      {"0,0,1e39,1", FrameView::Union, {}, "X1 1e39 lies outside the drawing's coordinates"},
      {"5,0,1,1", FrameView::Union, {}, "the box is empty or reversed: X1 must be greater than X0"},
      {"0,0,0,1", FrameView::Union, {}, "X1 must be greater than X0"},
      {"0,1,1,1", FrameView::Union, {}, "the box is empty or reversed: Y1 must be greater than Y0"},
  };
  for (const Case& c : cases) {
    std::string why;
    const std::optional<tressor::Framing> f = tressor::ParseFraming(c.text, &why);
    if (*c.why == '\0') {
      // Fatal, because the lines below dereference the result.
      ASSERT_TRUE(f) << c.text << ": " << why;
      EXPECT_EQ(f->view, c.view) << c.text;
      // The two words carry no box to compare.
      if (c.view == FrameView::Box) {
        EXPECT_EQ(f->box, c.box) << c.text;
      }
    } else {
      EXPECT_FALSE(f) << c.text;
      // A row may quote just part of the message, such as "not 5".
      EXPECT_NE(why.find(c.why), std::string::npos) << c.text << ": " << why;
    }
  }
}

}  // namespace
