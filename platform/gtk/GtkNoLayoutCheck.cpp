// A build without the test suite ships no layout check: nothing in the environment
// changes what the program does.
#include "platform/gtk/GtkDriver.h"

namespace tolvern::platform::gtk {

void ScheduleLayoutCheckIfAsked(GtkDriver&, WindowKey) {}

void ScheduleTextCheckIfAsked(GtkDriver&, WindowKey) {}

}  // namespace tolvern::platform::gtk
