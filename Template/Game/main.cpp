// vexmoor: full screen at the display's size, the data tree beside the executable as the
// working folder. Escape or closing the window quits.

#include "KestruneAppDelegate.h"
#include "KestruneTemplateApp.h"

int main() {
	KestruneView view;
	KestruneAppDelegate delegate(&view);
	return delegate.run<KestruneTemplateApp>();
}
