/*
 * Defines the constant texts of a build: first the format texts it logs, then the keywords it
 * compares with. The header's extern declarations give them external linkage; a const at namespace
 * scope would otherwise be private to this file, so a new text needs its declaration there too.
 * With constinit the compiler rejects an initializer that is not constant, so static initializers
 * elsewhere can read these texts in any order.
 */
#include "build/BuildTexts.h"

constinit const VString BuildMsgNoProfiles{u"Nothing to generate code. No profiles selected."};
constinit const VString BuildMsgGenerating{u"Generating code for the profile '%0' ..."};
// The package name is the only argument and is used twice.
constinit const VString BuildMsgNoScribant{
    u"Can not generate code. The currently selected platform package '%0' does not provide the code generation "
    u"module 'scribant.kvm'. Possibly the necessary platform package is not installed on your PC or the name of the "
    u"platform package '%0' is invalid."};
// The text mentions %1 first, but the arguments still go package first, prefix second.
constinit const VString BuildMsgPrefixIgnored{
    u"The prefix '%1' will be ignored by the Code Generator. The platform package '%0' does not support the "
    u"generation of files with a user defined prefix in the file name."};
constinit const VString BuildMsgNoClass{
    u"No class found to generate the code. To force the code generation, set the Generator attribute of the desired "
    u"class to the value 'true'. Usually, it is sufficient to force the code generation for the application class "
    u"only - all dependent classes, constants and resources are then invited automatically. The application class "
    u"should be derived from the Wevra 'Core::Root' class."};
constinit const VString BuildMsgNoAppClass{
    u"No application class found to generate the code. Without the application class the generated code will not "
    u"work properly in the target system. Ensure, that your project contains an application class and that the "
    u"Generator attribute of this class is set to the value 'true'. The application class should be derived from "
    u"the Wevra 'Core::Root' class."};
// Here the module is the first argument and the package the second. The module name comes without
// its extension, which the text adds.
constinit const VString BuildMsgModuleNotFound{
    u"Can not found the '%0' module. The currently selected platform package '%1' does not contain the required "
    u"module file '%0.kvm'."};
// A full stop follows %1, so the reason passed in should not end with one.
constinit const VString BuildMsgFailedTemplate{u"Failed access to the template '%0'. %1."};
constinit const VString BuildMsgDeleting{u"Deleting outdated files ..."};
constinit const VString BuildMsgCanNotSave{u"Can not save the generated code into the file '%0'. %1."};
constinit const VString BuildMsgReportStored{
    u"The code generation report including an estimation of memory (flash) usage has been stored in the file '%0' "
    u"within the output directory. You can double click on this message to see this report."};
constinit const VString BuildMsgLaunching{u"Launching external post process '%0' ..."};
constinit const VString BuildMsgMoreDetails{u"For more details see the log file '%0'."};
constinit const VString BuildMsgPostProcessFailed{u"The post process '%0' has finished with the exit code '%1'."};
constinit const VString BuildMsgDone{u"Done."};
constinit const VString BuildMsgAborted{u"Code generation aborted by the user."};

constinit const VString BuildKeyTrue{u"true"};
constinit const VString BuildKeyFalse{u"false"};
constinit const VString BuildKeyClass{u"class"};
constinit const VString BuildKeyNull{u"null"};
constinit const VString BuildKeyOnGet{u"OnGet"};
constinit const VString BuildKeyOnSet{u"OnSet"};
constinit const VString BuildKeyMetricSeparator{u"#"};
constinit const VString BuildKeyScribant{u"Scribant"};
// Held without the dot, so it matches a bare extension only.
constinit const VString BuildKeyTemplateExt{u"kvt"};
