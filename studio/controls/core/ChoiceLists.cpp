/*
 * Defines two constant lists of preset texts, percentages and square grid sizes, each in rising
 * order.
 */
#include "controls/core/ChoiceLists.h"

const VStringVector ZoomLevelList(u"25 %", u"50 %", u"75 %", u"100 %", u"125 %", u"150 %", u"175 %", u"200 %",
                                  u"250 %", u"300 %", u"400 %", u"500 %", u"600 %", u"700 %", u"800 %");
const VStringVector GridSizeList(u"2 x 2", u"4 x 4", u"5 x 5", u"8 x 8", u"10 x 10", u"16 x 16", u"20 x 20",
                                 u"32 x 32");
