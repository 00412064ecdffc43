# The engine's source folders, lowest layer first (each folder's Sources.cmake says what it
# holds). A source in one folder includes only headers of its own folder or of a folder listed
# before it; a public header Kes<Class>.h belongs to the folder of <Class>.cpp. The EngineLayers
# test checks this.
set(KES_CORE_LAYERS foundation runtime audio render text resources opengl scene2d scene3d services)
