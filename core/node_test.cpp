#include <gtest/gtest.h>
#include "core/node.h"

TEST(Node, Builds) { SUCCEED(); }
