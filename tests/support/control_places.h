#pragma once

#include <gtest/gtest.h>

#include <QRect>
#include <QWidget>
#include <functional>
#include <vector>

#include "support/find_widget.h"

namespace testing_support {

// Each of the controls `names` on `window` is shown, all of them on one parent, and what a
// person sees of each (`place`) lies inside that parent and clear of every other.
inline void ExpectApartAndInside(platform::Window& window, const std::vector<const char*>& names,
                                 const std::function<QRect(QWidget*)>& place) {
    const QWidget* parent = Find(window, names.front())->parentWidget();
    for (std::size_t i = 0; i < names.size(); ++i) {
        QWidget* control = Find(window, names[i]);
        EXPECT_EQ(control->parentWidget(), parent) << names[i];
        EXPECT_TRUE(control->isVisible()) << names[i];
        EXPECT_TRUE(parent->rect().contains(place(control))) << names[i] << " leaves it";
        for (std::size_t j = i + 1; j < names.size(); ++j) {
            EXPECT_FALSE(place(control).intersects(place(Find(window, names[j]))))
                << names[i] << " covers " << names[j];
        }
    }
}

}  // namespace testing_support
