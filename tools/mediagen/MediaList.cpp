// The generator's name list.
//
// Most names are the ones the code reads. Content pictures and sounds are
// named by the object configuration files; the names below are ours, and
// the configuration files use them:
//
// | What                                   | Names chosen                                                        |
// |----------------------------------------|---------------------------------------------------------------------|
// | Floors and walls, four level themes    | "Textures\dungeon\" + keep / caves / crypt / lair + "\" + tunnelfloor, |
// |   (TunnelFloor ... ExitFloor)          |   roomfloor, cavernfloor, tunnelwall, roomwall, cavernwall, exitfloor + ".jpg" |
// | Monsters (Icon)                        | "Textures\monsters\" + rat, bat, spider, snake, goblin, skeleton, zombie, |
// |                                        |   orc, ghost, troll, wraith, demon, vorgath (final foe), mimic (chest trap) + ".png" |
// | Corpses ("...PickupDead" Icon)         | "Textures\monsters\" + monster + "_dead.png"                         |
// | Items (Icon, HUDIcon)                  | "Textures\icons\items\" + dagger, sword, axe, mace, spear, bow, crossbow, |
// |                                        |   arrows, bolts, wandfire, wandfrost, wandshock, helmet, shield, leather, |
// |                                        |   chainmail, plate, boots, gloves, ring, amulet, bread, apple, meat, |
// |                                        |   cheese, potionred, potionblue, potiongreen, potionyellow, potionwhite, |
// |                                        |   rope, key + ".tga"; fuel uses the fixed "oil.tga"                 |
// | Mushrooms                              | "Textures\icons\shrooms\shrmHeal.tga", "shrmPoison.tga" (and the fixed shrmSpeed.tga) |
// | Missiles and beams (FireIcon)          | "Textures\missiles\" + arrow, bolt, fireball, frostball, spark + ".tga" |
// | Staircase, chest (Icon, OpenIcon,      | "Textures\widgets\stairs.tga", "stairsmap.tga", "chest.tga", "chestopen.tga", |
// |   MinimapIcon, MinimapIconUsed)        |   "chestmap.tga", "chestmapused.tga"                                |
// | Use cursors (UseCursor)                | "Textures\ui\cursors\curStairs.tga", "curChest.tga"                 |
// | Player frames (AnimsDir)               | "Textures\player\tollan" (frmove0-3.tga, bkmove0-3.tga)             |
// | Hint icons (HintIcon)                  | "Textures\icons\hints\" + welcome, camera, combat, fliers, map, quickslots, |
// |                                        |   escpause, lantern, dropitem + ".tga"                              |
// | Mutator icons with no fixed name       | "Textures\icons\mutators\" + MUTSpeed, MUTFlying, MUTHeal, MUTRemove + ".tga" |
// | Damage edges                           | Fire, Frost, Shock, Blunt, Sharp, Poison, Internal: "...\mutators\edges\" + edge + ".tga"; |
// |                                        |   "...\mutators\MUT" + edge + ".tga" for all but Poison (MUTPoison is fixed) |
// | Level music (Music)                    | "Sounds\music\loop01.wav", "loop02.wav", "loop04.wav", "loop05.wav" (one per theme) |
// | Monster sounds (HurtSound, DeathSound) | "Sounds\monsters\" + squeak, hiss, growl, moan, roar, shriek + ".wav" |
// | Item sounds (UseSound, EquipSound)     | "Sounds\items\" + swing, bow, zap, drink, equip + ".wav"            |
// | Staircase use                          | "Sounds\widgets\stairs.wav"                                         |
//
// The engine's own fallbacks "Textures\noshader.bmp", "Textures\ui\blackback.jpg"
// and "Sounds\error.wav" come from the source media folder, not from here.
#include "tools/mediagen/MediaList.h"

namespace mediagen {

namespace {

const char* const kFontDir = "/usr/share/fonts/truetype/dejavu/";

Sound Effect(float seconds, const std::function<void(Sound&)>& make, float peak = 0.7f) {
  Sound s(seconds);
  make(s);
  s.Normalise(peak);
  return s;
}

}  // namespace

Typefaces::Typefaces(const std::string& fontDir)
    : serifBold(fontDir + "DejaVuSerif-Bold.ttf"),
      serifItalic(fontDir + "DejaVuSerif-Italic.ttf") {}

std::vector<TextureEntry> TextureList() {
  std::vector<TextureEntry> list;
  AddInterfaceTextures(&list);
  AddWorldTextures(&list);
  return list;
}

std::vector<FontEntry> FontList() {
  return {{"Fonts\\fontVanilla.tga", "DejaVuSans-Bold.ttf", 40},
          {"Fonts\\fontScript.tga", "DejaVuSerif-Italic.ttf", 42}};
}

std::string WidthFileName(const std::string& sheet) {
  std::string name = sheet;
  const size_t at = name.find(".tga");
  if (at != std::string::npos) name.replace(at, 4, "BM.dat");
  return name;
}

std::string LocalPath(const std::string& name) {
  std::string path = name;
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

std::vector<SoundEntry> SoundList() {
  std::vector<SoundEntry> list;
  auto add = [&](const std::string& name, std::function<Sound()> make) { list.push_back(SoundEntry{name, std::move(make)}); };

  add("Sounds\\hit.wav", [] {
    return Effect(0.25f, [](Sound& s) {
      s.Noise(0, 0.12f, 1.0f, 2500, 600, 0.002f, 0.08f, 1);
      s.Tone(0, 0.22f, 140, 55, Wave::Sine, 0.8f, 0.002f, 0.15f);
    });
  });
  add("Sounds\\killed.wav", [] {
    return Effect(0.8f, [](Sound& s) {
      s.Tone(0, 0.75f, 380, 70, Wave::Saw, 0.6f, 0.01f, 0.3f, 0.02f);
      s.Noise(0, 0.5f, 0.5f, 1500, 300, 0.01f, 0.3f, 2);
    });
  });
  add("Sounds\\pickup.wav", [] {
    return Effect(0.22f, [](Sound& s) {
      s.Tone(0, 0.08f, 660, 660, Wave::Triangle, 0.8f);
      s.Tone(0.08f, 0.14f, 990, 990, Wave::Triangle, 0.8f, 0.005f, 0.1f);
    });
  });
  add("Sounds\\eat.wav", [] {
    return Effect(0.5f, [](Sound& s) {
      for (int i = 0; i < 3; ++i) s.Noise(i * 0.16f, 0.1f, 1.0f, 3500, 1200, 0.003f, 0.07f, 10 + i);
    });
  });
  add("Sounds\\click.wav", [] { return Effect(0.05f, [](Sound& s) { s.Noise(0, 0.03f, 1.0f, 6000, 2000, 0.001f, 0.025f, 3); }, 0.5f); });
  add("Sounds\\miss.wav", [] { return Effect(0.3f, [](Sound& s) { s.Noise(0, 0.3f, 1.0f, 400, 3000, 0.1f, 0.15f, 4); }, 0.5f); });
  add("Sounds\\ooammo.wav", [] {
    return Effect(0.25f, [](Sound& s) {
      s.Tone(0, 0.06f, 220, 200, Wave::Square, 0.8f);
      s.Tone(0.12f, 0.06f, 180, 160, Wave::Square, 0.8f);
    });
  });
  add("Sounds\\levelup.wav", [] {
    return Effect(0.9f, [](Sound& s) {
      const int notes[] = {3, 7, 10, 15};
      for (int i = 0; i < 4; ++i) s.Pluck(i * 0.12f, 0.9f - i * 0.12f, NoteHz(notes[i]), Wave::Triangle, 0.6f, 4);
    });
  });
  add("Sounds\\mreveal.wav", [] {
    return Effect(1.0f, [](Sound& s) {
      for (int n : {0, 4, 7, 12}) s.Tone(0, 1.0f, NoteHz(n + 3), NoteHz(n + 3), Wave::Sine, 0.4f, 0.2f, 0.5f, 0.006f);
    });
  });
  add("Sounds\\lstep.wav", [] { return Effect(0.12f, [](Sound& s) { s.Noise(0, 0.1f, 1.0f, 900, 300, 0.002f, 0.08f, 5); }, 0.45f); });
  add("Sounds\\rstep.wav", [] { return Effect(0.12f, [](Sound& s) { s.Noise(0, 0.1f, 1.0f, 700, 250, 0.002f, 0.08f, 6); }, 0.45f); });
  add("Sounds\\lhealth.wav", [] {
    return Effect(0.7f, [](Sound& s) {
      s.Tone(0, 0.12f, 70, 50, Wave::Sine, 1.0f, 0.005f, 0.08f);
      s.Tone(0.2f, 0.12f, 65, 45, Wave::Sine, 0.8f, 0.005f, 0.08f);
    });
  });
  add("Sounds\\loil.wav", [] {
    return Effect(0.6f, [](Sound& s) {
      for (int i = 0; i < 4; ++i) s.Noise(i * 0.13f, 0.08f + 0.02f * (i % 2), 1.0f, 2000, 800, 0.004f, 0.05f, 20 + i);
    }, 0.5f);
  });
  add("Sounds\\poisoned.wav", [] {
    return Effect(0.6f, [](Sound& s) {
      for (int i = 0; i < 5; ++i) s.Tone(i * 0.1f, 0.1f, 300 + 90.0f * (i % 3), 500 + 60.0f * i, Wave::Sine, 0.7f, 0.01f, 0.05f);
    });
  });
  add("Sounds\\unlock.wav", [] {
    return Effect(0.4f, [](Sound& s) {
      s.Pluck(0, 0.2f, 2400, Wave::Sine, 0.6f, 30);
      s.Noise(0, 0.03f, 0.6f, 8000, 4000, 0.001f, 0.02f, 7);
      s.Pluck(0.18f, 0.22f, 1800, Wave::Sine, 0.7f, 25);
      s.Noise(0.18f, 0.04f, 0.7f, 7000, 3000, 0.001f, 0.03f, 8);
    });
  });
  add("Sounds\\testleft.wav", [] { return Effect(0.5f, [](Sound& s) { s.Tone(0, 0.5f, 440, 440, Wave::Triangle, 0.8f, 0.02f, 0.1f); }, 0.5f); });
  add("Sounds\\testright.wav", [] { return Effect(0.5f, [](Sound& s) { s.Tone(0, 0.5f, 660, 660, Wave::Triangle, 0.8f, 0.02f, 0.1f); }, 0.5f); });

  // Music: the intro tune, the menu loop, the ending, one loop per theme.
  add("Sounds\\music\\splash.wav", [] {
    MusicStyle m;
    m.bpm = 80;
    m.root = -9;
    m.chords = {0, 5, 7, 0};
    m.minor = {true, true, false, true};
    m.bars = 2;
    m.loops = false;
    return Compose(m);
  });
  add("Sounds\\music\\loop03.wav", [] {
    MusicStyle m;
    m.bpm = 96;
    m.root = -14;
    m.chords = {0, 8, 3, 10};
    m.minor = {true, false, false, false};
    m.bars = 4;
    m.seed = 3;
    return Compose(m);
  });
  add("Sounds\\music\\end2.wav", [] {
    MusicStyle m;
    m.bpm = 84;
    m.root = -9;
    m.chords = {0, 5, 7, 0};
    m.minor = {false, false, false, false};
    m.bars = 4;
    m.loops = false;
    m.seed = 5;
    return Compose(m);
  });
  const struct {
    const char* name;
    int bpm, root;
    Wave lead;
    bool drum;
  } levels[] = {{"loop01", 100, -12, Wave::Triangle, false},
                {"loop02", 88, -17, Wave::Sine, true},
                {"loop04", 72, -15, Wave::Square, false},
                {"loop05", 120, -13, Wave::Saw, true}};
  for (const auto& level : levels) {
    const auto l = level;
    add(std::string("Sounds\\music\\") + l.name + ".wav", [l] {
      MusicStyle m;
      m.bpm = l.bpm;
      m.root = l.root;
      m.chords = {0, 3, 8, 7};
      m.minor = {true, false, false, true};
      m.bars = 4;
      m.lead = l.lead;
      m.drum = l.drum;
      m.seed = static_cast<uint32_t>(l.root + 100);
      return Compose(m);
    });
  }

  // Content sounds.
  add("Sounds\\monsters\\squeak.wav", [] { return Effect(0.2f, [](Sound& s) { s.Tone(0, 0.2f, 2200, 3200, Wave::Triangle, 0.8f, 0.01f, 0.08f, 0.05f); }, 0.5f); });
  add("Sounds\\monsters\\hiss.wav", [] { return Effect(0.6f, [](Sound& s) { s.Noise(0, 0.6f, 1.0f, 7000, 5000, 0.08f, 0.3f, 30); }, 0.5f); });
  add("Sounds\\monsters\\growl.wav", [] {
    return Effect(0.7f, [](Sound& s) {
      s.Tone(0, 0.7f, 90, 70, Wave::Saw, 0.8f, 0.05f, 0.3f, 0.08f);
      s.Noise(0, 0.7f, 0.4f, 500, 300, 0.05f, 0.3f, 31);
    });
  });
  add("Sounds\\monsters\\moan.wav", [] { return Effect(1.0f, [](Sound& s) { s.Tone(0, 1.0f, 180, 130, Wave::Triangle, 0.8f, 0.2f, 0.4f, 0.03f); }); });
  add("Sounds\\monsters\\roar.wav", [] {
    return Effect(1.2f, [](Sound& s) {
      s.Tone(0, 1.2f, 110, 60, Wave::Saw, 0.8f, 0.1f, 0.5f, 0.06f);
      s.Noise(0, 1.2f, 0.8f, 1200, 400, 0.1f, 0.5f, 32);
    });
  });
  add("Sounds\\monsters\\shriek.wav", [] { return Effect(0.6f, [](Sound& s) { s.Tone(0, 0.6f, 900, 1400, Wave::Saw, 0.7f, 0.02f, 0.3f, 0.04f); }, 0.5f); });
  add("Sounds\\items\\swing.wav", [] { return Effect(0.25f, [](Sound& s) { s.Noise(0, 0.25f, 1.0f, 800, 4000, 0.05f, 0.12f, 40); }, 0.5f); });
  add("Sounds\\items\\bow.wav", [] {
    return Effect(0.3f, [](Sound& s) {
      s.Pluck(0, 0.3f, 160, Wave::Triangle, 0.8f, 12);
      s.Noise(0.02f, 0.2f, 0.5f, 3000, 1500, 0.01f, 0.15f, 41);
    });
  });
  add("Sounds\\items\\zap.wav", [] { return Effect(0.4f, [](Sound& s) { s.Tone(0, 0.4f, 1800, 200, Wave::Square, 0.7f, 0.005f, 0.2f, 0.1f); }, 0.5f); });
  add("Sounds\\items\\drink.wav", [] {
    return Effect(0.6f, [](Sound& s) {
      for (int i = 0; i < 4; ++i) s.Tone(i * 0.14f, 0.1f, 250, 420, Wave::Sine, 0.8f, 0.01f, 0.05f);
    });
  });
  add("Sounds\\items\\equip.wav", [] {
    return Effect(0.35f, [](Sound& s) {
      s.Pluck(0, 0.35f, 1250, Wave::Sine, 0.5f, 14);
      s.Pluck(0, 0.35f, 1870, Wave::Sine, 0.3f, 18);
      s.Noise(0, 0.05f, 0.6f, 6000, 3000, 0.001f, 0.04f, 42);
    });
  });
  add("Sounds\\widgets\\stairs.wav", [] {
    return Effect(1.0f, [](Sound& s) {
      for (int i = 0; i < 5; ++i) s.Noise(i * 0.18f, 0.1f, 1.0f - i * 0.15f, 900, 300, 0.002f, 0.08f, 50 + i);
    });
  });
  return list;
}

const char* DefaultFontDir() { return kFontDir; }

}  // namespace mediagen
