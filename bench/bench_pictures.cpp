// bench-pictures FOLDER: writes the photo-like pictures of the loading
// benchmark as files, for the benchmarks that time whole programs (the
// window's cost, whole-process loads): photo320.gif (320 x 200, 16 colours),
// photo640.gif (640 x 480, 256), photo720.gif (720 x 700, 256) and
// photo160.gif (160 x 100, 16), and photo310.gif (310 x 440, 256), a
// portrait that fills the screen at the opening cells (the terminal's).
#include <cstdio>
#include <string>

#include "photo_gif.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench-pictures FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  struct Wanted {
    const char* name;
    int width, height, red, green, blue;
  };
  const Wanted pictures[] = {{"photo160.gif", 160, 100, 4, 2, 2},
                             {"photo320.gif", 320, 200, 4, 2, 2},
                             {"photo640.gif", 640, 480, 8, 8, 4},
                             {"photo720.gif", 720, 700, 8, 8, 4},
                             {"photo310.gif", 310, 440, 8, 8, 4}};
  for (const Wanted& w : pictures) {
    const BenchPicture pic = MakePicture(w.width, w.height, w.red, w.green, w.blue);
    const std::string path = folder + "/" + w.name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(pic.file.data(), 1, pic.file.size(), file) != pic.file.size() ||
        std::fclose(file) != 0) {
      std::fprintf(stderr, "bench-pictures: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
