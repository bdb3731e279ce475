// The day editor command: open the selected day in the editor, write it back
// and save. Lives in its own file beside the editor window.
#include "TForm1.h"

void TForm1::MenuInscrireactionClick(QObject*) {}
