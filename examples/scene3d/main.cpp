// The engine's 3D showcase in a 1280 x 720 window; F switches the screen filter, B shows the
// worm's bones, Escape or closing the window quits.

#include "KestruneAppDelegate.h"
#include "Scene3DApp.h"

int main() {
	KestruneView view;
	KestruneAppDelegate delegate(&view);
	return delegate.run<Scene3DApp>();
}
