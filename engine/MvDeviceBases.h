// Interfaces of two further plug-in devices the engine can load: a map-format
// parser, which the engine asks at launch to read the map file named in the
// configuration, and a network device with its socket shells. The engine
// only loads, calls and deletes them; no plug-in of this system implements
// them.
//
// The order of the virtual operations is a binary contract with such a
// plug-in: never reorder, insert or remove one.
#pragma once

#include <cstdint>

#include "core/MvObject.h"

class MvMap;

// The map-format parser device.
class MvFmtParseBase : public MvSubSystem {
public:
  MvFmtParseBase() : formatData(0), formatFlags(0) {}
  MvFmtParseBase(const MvFmtParseBase& other) = default;
  MvFmtParseBase& operator=(const MvFmtParseBase& other) = default;
  ~MvFmtParseBase() override;

  bool Init() override = 0;
  bool Exit() override = 0;
  // Reads the information of the map file at path; the engine passes flag 0.
  // True when the file's information could be read.
  virtual bool ReadMapInfo(const char* path, int flag) = 0;
  // Not called by the engine; its meaning is the parser's.
  virtual bool WriteMapInfo(const char* path, int flag) = 0;
  // Fills the application's map from the file read by ReadMapInfo; true on
  // success.
  virtual bool ConvertMap(MvMap* map) = 0;
  // Not called by the engine; its meaning is the parser's.
  virtual bool ExportMap(MvMap* map) = 0;

protected:
  // Two words for the parser's own use; the engine neither reads nor writes
  // them.
  int32_t formatData;
  int32_t formatFlags;
};

// The network device.
class MvIpDevBase : public MvSubSystem {
public:
  MvIpDevBase() : deviceData(0) {}
  MvIpDevBase(const MvIpDevBase& other) = default;
  MvIpDevBase& operator=(const MvIpDevBase& other) = default;
  ~MvIpDevBase() override;

  bool Init() override = 0;
  bool Exit() override = 0;

protected:
  // A word for the device's own use; the engine gives it no meaning.
  int32_t deviceData;
};

// Shells for a network plug-in's sockets: no fields, no type records, the
// virtual operations of MvObject.
class MvSocket : public MvObject {
public:
  ~MvSocket() override;
};

class MvStreamSocket : public MvSocket {
public:
  ~MvStreamSocket() override;
};

class MvDatagramSocket : public MvSocket {
public:
  ~MvDatagramSocket() override;
};
