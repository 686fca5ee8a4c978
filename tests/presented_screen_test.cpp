// What a screen presented last: the next present is whole only when it
// must be (first, another mode, size or phosphor, forced), else the rows
// since the version last presented; the title is set again only when it
// changed, and the notice stands in it for its time.
#include <gtest/gtest.h>

#include "host/presented_screen.h"
#include "host/screenshot.h"

namespace {

// Each test puts one PresentedScreen through a chain of calls, so an answer depends on the calls
// before it. Shown builds the state passed in, with a fixed title, and its version numbers tell
// the object what has moved. Next answers which part of the picture to draw, while TitleDue hands
// out a title to set, or null when the last one still holds. Times are plain millisecond values
// chosen by the test, so nothing waits.
ShownScreen Shown(uint32_t version, bool graphics, uint32_t titleVersion = 1) {
  ShownScreen shown;
  shown.version = version;
  shown.graphics = graphics;
  shown.title = "Duoscope - C:\\PICS";
  shown.titleVersion = titleVersion;
  return shown;
}

TEST(PresentedScreenTest, WholeOnlyWhenItMustBe) {
  const PresentSize size{720, 350}, larger{1440, 1050};
  struct Step {
    const char* name;
    uint32_t version;
    bool graphics;
    PresentSize size;
    Phosphor phosphor;
    bool force, forceBefore;
    bool any, whole, resized;
    uint32_t since;
  };
  // The rows run in order on one object and cannot be moved alone, since each expects the version
  // the row before it left. Version 3 after version 1 gives since 1, and version 4 after that
  // gives since 3.
  const Step steps[] = {
      {"the first present", 1, false, size, Phosphor::Amber, false, false, true, true, true, 0},
      {"nothing moved", 1, false, size, Phosphor::Amber, false, false, false, false, false, 1},
      {"rows changed", 3, false, size, Phosphor::Amber, false, false, true, false, false, 1},
      {"the page shown", 4, true, size, Phosphor::Amber, false, false, true, true, false, 3},
      {"asked for", 4, true, size, Phosphor::Amber, true, false, true, true, false, 4},
      {"forced before", 4, true, size, Phosphor::Amber, false, true, true, true, false, 4},
      {"forced once only", 4, true, size, Phosphor::Amber, false, false, false, false, false, 4},
      {"resized", 4, true, larger, Phosphor::Amber, false, false, true, true, true, 4},
      {"another phosphor", 4, true, larger, Phosphor::Green, false, false, true, true, false, 4},
      {"rows of the page", 6, true, larger, Phosphor::Green, false, false, true, false, false, 4},
  };
  PresentedScreen presented;
  for (const Step& step : steps) {
    // The request lasts for one Next: the following row has the same version and expects nothing
    // to draw.
    if (step.forceBefore) presented.ForceWhole();
    const PresentedScreen::Due due = presented.Next(Shown(step.version, step.graphics), step.size, step.phosphor,
                                                    step.force);
    EXPECT_EQ(due.any, step.any) << step.name;
    EXPECT_EQ(due.whole, step.whole) << step.name;
    EXPECT_EQ(due.resized, step.resized) << step.name;
    // A new size counts as forced, but a new mode or phosphor makes the present whole without
    // being forced.
    EXPECT_EQ(due.forced, step.force || step.forceBefore || step.resized) << step.name;
    EXPECT_EQ(due.since, step.since) << step.name;
  }
}

TEST(PresentedScreenTest, TheTitleAndItsNotice) {
  PresentedScreen presented;
  ShownScreen shown = Shown(1, false, 1);
  const std::string* title = presented.TitleDue(shown);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(*title, "Duoscope - C:\\PICS");
  EXPECT_EQ(presented.TitleDue(shown), nullptr) << "set once until it changes";
  EXPECT_EQ(presented.NoticeLeftMs(0), -1);

  // The notice makes a title due although titleVersion is still 1.
  presented.ShowNotice("saved DUOSCOPE-001.PNG", 1000);
  title = presented.TitleDue(shown);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(*title, "saved DUOSCOPE-001.PNG");
  shown.title = "Duoscope - CAT.GIF";
  shown.titleVersion = 2;
  title = presented.TitleDue(shown);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(*title, "saved DUOSCOPE-001.PNG") << "the notice stands while the screen's title changes";
  EXPECT_EQ(presented.NoticeLeftMs(1000 + ScreenshotNoticeMs - 1), 1);
  EXPECT_FALSE(presented.EndNoticeWhenDue(1000 + ScreenshotNoticeMs - 1));
  EXPECT_EQ(presented.TitleDue(shown), nullptr);
  // Past its end the time left stays at 0, because -1 means that no notice stands. Asking for the
  // time does not end the notice; EndNoticeWhenDue does, from the exact end millisecond on.
  EXPECT_EQ(presented.NoticeLeftMs(1000 + ScreenshotNoticeMs + 5), 0);
  EXPECT_TRUE(presented.EndNoticeWhenDue(1000 + ScreenshotNoticeMs));
  title = presented.TitleDue(shown);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(*title, "Duoscope - CAT.GIF") << "the screen's own title once the notice is gone";
  EXPECT_FALSE(presented.EndNoticeWhenDue(1000 + 2 * ScreenshotNoticeMs));

  presented.TitleLost();
  title = presented.TitleDue(shown);
  ASSERT_NE(title, nullptr) << "set again after someone else set it";
  EXPECT_EQ(*title, "Duoscope - CAT.GIF");
}

}  // namespace
