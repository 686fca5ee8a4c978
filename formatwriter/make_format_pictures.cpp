// make-format-pictures FOLDER [WIDTH HEIGHT]: writes one file of every kind
// the viewer reads besides GIF (EveryKindOfFile) into FOLDER, made from one
// picture of WIDTH x HEIGHT (default 37 x 23, small enough for fuzz seeds).
// make-format-pictures --photos FOLDER: the benchmark's photographs,
// photo12mp.jpg (4000 x 3000), photo1080.png and photo1080.webp (1920 x 1080).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "picture_writer.h"

namespace {

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok && !bytes.empty();
}

int Fail(const std::string& path) {
  std::fprintf(stderr, "make-format-pictures: cannot write %s\n", path.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--photos") {
    const std::string folder = argv[2];
    const SourcePicture large = MakeSourcePicture(4000, 3000, 7);
    JpegKind jpeg;
    jpeg.quality = 90;
    if (!WriteFile(folder + "/photo12mp.jpg", EncodeJpeg(large, jpeg))) return Fail(folder + "/photo12mp.jpg");
    const SourcePicture hd = MakeSourcePicture(1920, 1080, 8);
    if (!WriteFile(folder + "/photo1080.png", EncodePng(hd, PngKind{}))) return Fail(folder + "/photo1080.png");
    if (!WriteFile(folder + "/photo1080.webp", EncodeWebp(hd, WebpKind{}))) return Fail(folder + "/photo1080.webp");
    return 0;
  }
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: make-format-pictures FOLDER [WIDTH HEIGHT] | --photos FOLDER\n");
    return 2;
  }
  const uint32_t width = argc == 4 ? static_cast<uint32_t>(std::atoi(argv[2])) : 37;
  const uint32_t height = argc == 4 ? static_cast<uint32_t>(std::atoi(argv[3])) : 23;
  for (const SampleFile& file : EveryKindOfFile(MakeSourcePicture(width, height, 1))) {
    const std::string path = std::string(argv[1]) + "/" + file.name;
    if (!WriteFile(path, file.bytes)) return Fail(path);
  }
  return 0;
}
