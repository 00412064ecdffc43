// The engine showcase: full screen at the display's size; Escape or closing the window quits.

#include "KestruneAppDelegate.h"
#include "ShowcaseApp.h"

int main() {
	KestruneView view;
	KestruneAppDelegate delegate(&view);
	return delegate.run<ShowcaseApp>();
}
