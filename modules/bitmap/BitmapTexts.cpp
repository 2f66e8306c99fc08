/*
 * Holds the wording of the converter's messages as UTF-16 templates, to be completed with values
 * at the moment of logging. In each template %0 is the resource, and the higher digits carry the
 * details of that one message. A digit selects an argument by its position in the call, so
 * changing a digit here means changing each place that formats the text. With constinit the
 * strings are built at compile time, so they do not depend on the order in which other static
 * objects are initialised.
 */
#include "BitmapTexts.h"

// The language %1 stands before the resource %0 in the sentence; arguments follow the digits, not
// the order of the words. %2 comes after the full stop, so it has to be a complete sentence of its
// own.
constinit const VString BitmapTexts::ConversionFailure{
    u"Could not convert the language variant '%1' of the bitmap resource '%0'. %2"};
constinit const VString BitmapTexts::MissingFileName{
    u"Missing image file name in the bitmap resource '%0'. Korvane expects here a path to an existing *.BMP, *.PNG, "
    u"*.GIF or *.JPG file, in order to read and convert the image file into a bitmap resource."};
constinit const VString BitmapTexts::FileNotFound{
    u"The file '%2' specified in the attribute '%1' of the resource '%0' could not be found, or it is not a *.BMP, "
    u"*.PNG, *.GIF or *.JPG image file."};
// %3 is the extension without its dot, because the text writes '*.' itself: "tif" appears as
// '*.tif'.
constinit const VString BitmapTexts::UnexpectedExtension{
    u"The file '%2' specified in the attribute '%1' of the resource '%0' has an unexpected extension '*.%3'. Only "
    u"*.BMP, *.PNG, *.GIF, *.JPG, *.MJPEG or *.AVI (containing motion JPEG) files are supported."};
constinit const VString BitmapTexts::FrameSizeSyntax{
    u"Syntax error in the attribute 'FrameSize' of the bitmap resource '%0'. %1"};
constinit const VString BitmapTexts::InvalidFrameSize{
    u"Invalid frame size '%1' specified for the bitmap resource '%0'. The specified size is negative."};
constinit const VString BitmapTexts::FrameDelaySyntax{
    u"Syntax error in the attribute 'FrameDelay' of the bitmap resource '%0'. %1"};
constinit const VString BitmapTexts::InvalidFrameDelay{
    u"Invalid frame delay '%1' specified for the bitmap resource '%0'. The specified delay is negative."};
// The accepted names are spelled out in the text, so a change to the set of formats has to be
// repeated here.
constinit const VString BitmapTexts::InvalidFormat{
    u"Invalid format '%1' specified for the bitmap resource '%0'. Only the values 'Alpha8', 'Native', 'Index8' and "
    u"'RGB565' are allowed here."};
constinit const VString BitmapTexts::InvalidDithering{
    u"Invalid dithering mode '%1' specified for the bitmap resource '%0'. Only the values 'None', 'Auto', "
    u"'ErrorDiffusion' and 'OrderedDithering' are allowed here."};
constinit const VString BitmapTexts::InvalidMode{
    u"Invalid conversion mode '%1' specified for the bitmap resource '%0'. Only the values 'Default', 'Compressed' "
    u"and 'DirectAccess' are allowed here."};
constinit const VString BitmapTexts::MissingAttribute{
    u"Missing attribute '%1' in the definition of the bitmap resource '%0'. The resource is incomplete and can not "
    u"be converted. This error can occurs only when the project content is corrupted."};
// %1 does not occur: the number of frames has to be the third argument, after one that is not
// shown.
constinit const VString BitmapTexts::ManyFrames{
    u"Performing conversion of a multi-frame bitmap resource '%0'. Due to the large number of frames (%2) this "
    u"operation can take few seconds ..."};
constinit const VString BitmapTexts::UnsupportedRGB565{
    u"The format 'RGB565' specified for the bitmap resource '%0' is not supported in the actually selected Platform "
    u"Package. The bitmap will be generated in the 'Native' format."};
constinit const VString BitmapTexts::UnsupportedIndex8{
    u"The format 'Index8' specified for the bitmap resource '%0' is not supported in the actually selected Platform "
    u"Package. The bitmap will be generated in the 'Native' format."};
constinit const VString BitmapTexts::SmallIndex8{
    u"The bitmap resource '%0' is configured with format 'Index8'. Since this bitmap is very small, it is more "
    u"efficient to use the format 'Native'. The bitmap will be generated in the 'Native' format."};
constinit const VString BitmapTexts::RGB565Opacity{
    u"The bitmap resource '%0' is configured with format 'RGB565'. Since 'RGB565' bitmaps are not able to store any "
    u"opacity information, the transparent and semi-transparent pixel found in the original image file '%1' are "
    u"considered as being fully opaque."};
// %2 and %3 are the size asked for, %4 and %5 the size in the file, which is used twice. A
// FrameSize of <100,50> for a 320x240 video reads '<100,50>', then '320x240' and '<320,240>'.
constinit const VString BitmapTexts::MjpegFrameSize{
    u"The value '<%2,%3>' specified in the attribute 'FrameSize' for bitmap resource '%0' is different to the frame "
    u"size '%4x%5' defined in the original MJPEG (motion JPEG) file '%1'. The value of the attribute is ignored. The "
    u"resulting bitmap will have the frame size: '<%4,%5>'."};
constinit const VString BitmapTexts::UnsupportedMode{
    u"The mode 'DirectAccess' specified for the bitmap resource '%0' is not supported in the actually selected "
    u"Platform Package. This attribute is ignored. The bitmap is generated in 'Compressed' mode."};
