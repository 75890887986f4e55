/*
 * Checks that example_layer_ids selects layers by a case-sensitive name prefix and keeps their
 * order: "Leraarskop" counts, while "leraar" and the shorter "Leraa" do not.
 */
#include "teacher.h"

#include <gtest/gtest.h>

TEST(TeacherLayers, OnlyNamesBeginningWithLeraarInThatCase) {
    std::vector<LayerMeta> layers(6);
    const char* names[] = {"Leraar", "Mijn lucht", "Leraar (voorbeeld)", "leraar", "Leraa", "Leraarskop"};
    for (std::size_t i = 0; i < layers.size(); ++i) {
        layers[i].id = static_cast<std::uint32_t>(10 + i);
        layers[i].name = names[i];
    }
    EXPECT_EQ(teacher::example_layer_ids(layers), (std::vector<std::uint32_t>{10, 12, 15}));
    EXPECT_TRUE(teacher::example_layer_ids({}).empty());
}
