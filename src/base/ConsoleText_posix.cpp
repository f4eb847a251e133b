#include "ConsoleText.h"

namespace consoletext {

void prepare() { }

} // namespace consoletext
