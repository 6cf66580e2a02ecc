// The generated kit's images of the view options against the application's
// table of them: the generator draws each option's "off_", "on_" and
// "locked_" image with a lamp in the top right corner, lit where the state
// turns the option on, so its list of options and their defaults must be the
// application's.
#include "tests/kit/kit_support.h"

#include "app/app.h"
#include "core/tga.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

namespace {

// The lamp's centre in a 128 x 128 option image: green when lit, grey when
// not (and on a locked image, which shows a padlock instead).
const int kLampX = 108, kLampY = 20;

// -1 when the image cannot be read, else 1 for a lit lamp, 0 for none.
int lampLit(const std::string &file) {
    std::string path = kitPath("ui/" + file);
    const char *message = nullptr;
    TgaImage *image = nivoReadTGA(&path[0], &message);
    if (!image) return -1;
    int lit = -1;
    if (image->width == 128 && image->height == 128) {
        const unsigned char *p = image->pixels + 3 * (kLampY * image->width + kLampX);
        lit = p[1] > p[0] + 60 && p[1] > p[2] + 60;
    }
    free(image->pixels);
    free(image);
    return lit;
}

TEST(KitOptions, EachOptionsImagesShowTheValueItsStateGives) {
    for (const ViewOptionEntry &o : appViewOptionTable) {
        SCOPED_TRACE(o.name);
        std::string name = o.name;
        EXPECT_EQ(lampLit("off_" + name + ".tga"), o.defaultValue) << "state 0 gives the default";
        EXPECT_EQ(lampLit("on_" + name + ".tga"), o.onValue);
        EXPECT_EQ(lampLit("locked_" + name + ".tga"), 0);
    }
}

} // namespace
