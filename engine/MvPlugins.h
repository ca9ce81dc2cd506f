// The entry points of the device plug-ins. Each plug-in library exports a
// pair of free functions under undecorated names: one that allocates its
// device and returns it through the engine's interface (null on failure),
// and one that destroys a device it made (null does nothing). The engine
// finds them by name when it binds the plug-in and calls them through the
// function types below.
//
// A plug-in defines its pair with MV_PLUGIN_EXPORT, so the exported symbol
// has C linkage, default visibility and the signature declared here:
//
//   MV_PLUGIN_EXPORT MvRenderBase* fnGetRenderingDevice() { ... }
//   MV_PLUGIN_EXPORT void fnDeleteRenderingDevice(MvRenderBase* device) { ... }
#pragma once

class MvRenderBase;
class MvAudioMgrBase;
class MvFmtParseBase;
class MvIpDevBase;

#define MV_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

// Function types of the entry points, as the engine calls them.
typedef MvRenderBase* (*MvGetRenderingDeviceFn)();
typedef void (*MvDeleteRenderingDeviceFn)(MvRenderBase* device);
typedef MvAudioMgrBase* (*MvGetAudioDeviceFn)();
typedef void (*MvDeleteAudioDeviceFn)(MvAudioMgrBase* device);
typedef MvFmtParseBase* (*MvGetFormatParserFn)();
typedef void (*MvDeleteFormatParserFn)(MvFmtParseBase* parser);
typedef MvIpDevBase* (*MvGetIpDeviceFn)();
typedef void (*MvDeleteIpDeviceFn)(MvIpDevBase* device);

// The exported names the engine looks up.
#define MV_ENTRY_GET_RENDERING_DEVICE "fnGetRenderingDevice"
#define MV_ENTRY_DELETE_RENDERING_DEVICE "fnDeleteRenderingDevice"
#define MV_ENTRY_GET_AUDIO_DEVICE "fnGetAudioDevice"
#define MV_ENTRY_DELETE_AUDIO_DEVICE "fnDeleteAudioDevice"
#define MV_ENTRY_GET_FORMAT_PARSER "fnGetFormatParser"
#define MV_ENTRY_DELETE_FORMAT_PARSER "fnDeleteFormatParser"
#define MV_ENTRY_GET_IP_DEVICE "fnGetIpDevice"
#define MV_ENTRY_DELETE_IP_DEVICE "fnDeleteIpDevice"

// Declarations of the entry points themselves, so that a plug-in's
// definitions are checked against these signatures. The engine never calls
// them directly (it binds them by name at run time) and defines none.
extern "C" {
MvRenderBase* fnGetRenderingDevice();
void fnDeleteRenderingDevice(MvRenderBase* device);
MvAudioMgrBase* fnGetAudioDevice();
void fnDeleteAudioDevice(MvAudioMgrBase* device);
MvFmtParseBase* fnGetFormatParser();
void fnDeleteFormatParser(MvFmtParseBase* parser);
MvIpDevBase* fnGetIpDevice();
void fnDeleteIpDevice(MvIpDevBase* device);
}
