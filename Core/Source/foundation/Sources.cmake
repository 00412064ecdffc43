# Foundation: logging, strings, file access (with the files the engine carries), XML nesting, maths, colours, curves, noise, the resource base.
set(KES_LAYER_SOURCES
  Logger.cpp
  String.cpp
  OSBasics.cpp
  BuiltinFiles.cpp
  XMLNesting.cpp
  Matrix4.cpp
  Quaternion.cpp
  Color.cpp
  BezierCurve.cpp
  QuaternionCurve.cpp
  Perlin.cpp
  Resource.cpp
)
