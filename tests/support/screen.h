#pragma once

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <array>

#include "support/find_widget.h"

namespace testing_support {

// The literal places and sizes of the window tests are worked out by hand for the offscreen
// platform's one screen: 800 by 800 pixels, all of them free, at 96 dots per inch, which is
// 15 twips to a pixel and 12000 by 12000 twips in all. Called from a fixture's SetUp, so that
// on any other screen the tests stop here instead of comparing with numbers made for this one.
inline void AssertTheOffscreenScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    const QRect area = screen->availableGeometry();
    ASSERT_EQ((std::array{area.x(), area.y(), area.width(), area.height()}),
              (std::array{0, 0, 800, 800}))
        << "the expected places assume the 800 by 800 pixel offscreen screen";
    ASSERT_EQ(screen->logicalDotsPerInch(), 96.0) << "the expected sizes assume 15 twips a pixel";
}

// The main window's outer size in the tests is its client area with a frame of 2 pixels a side
// and a menu bar of 18 pixels, as the offscreen platform and the window's face make them: the
// design's 6150 x 4410 twips are 6150 + 4 x 15 = 6210 wide and 4410 + 18 x 15 + 4 x 15 = 4740
// high. Measured through Qt, so the tests that rely on it stop on a platform that differs.
inline void AssertTheOffscreenFrame(platform::Window& form) {
    auto* window = Find<QMainWindow>(form, "frmMain");
    ASSERT_NE(window, nullptr);
    // The face comes from fonts-liberation, which the set-up installs; another one means the
    // program chose its stand-in from what else the machine has.
    const QString face = QFontInfo(window->font()).family();
    ASSERT_EQ(face.toStdString(), "Liberation Sans Narrow")
        << "the expected sizes were worked out for the face Liberation Sans Narrow, but the "
           "window shows "
        << face.toStdString();
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    ASSERT_EQ((std::array{frame.width(), frame.height()}), (std::array{4, 4}))
        << "the expected sizes assume a frame of 2 pixels a side";
    ASSERT_NE(window->menuWidget(), nullptr);
    ASSERT_EQ(window->menuWidget()->height(), 18) << "the expected heights assume this menu bar";
}

}  // namespace testing_support
