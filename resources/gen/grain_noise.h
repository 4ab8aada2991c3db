// Deterministic noise for the drawn textures: the same numbers on every run
// and every platform, unlike std::rand or the library's distributions.
#pragma once

#include <cmath>
#include <cstdint>

// SplitMix64: a fixed, well-mixed sequence from a seed.
class GrainRandom {
 public:
  explicit GrainRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double Unit() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }

 private:
  std::uint64_t state_;
};

// Smooth lattice noise in [0, 1], the lattice values hashed from their cell.
class ValueNoise {
 public:
  explicit ValueNoise(std::uint64_t seed) : seed_(seed) {}

  double At(double x, double y) const {
    const double fx = std::floor(x), fy = std::floor(y);
    const auto ix = std::int64_t(fx), iy = std::int64_t(fy);
    const double tx = Smooth(x - fx), ty = Smooth(y - fy);
    const double a = Lattice(ix, iy), b = Lattice(ix + 1, iy);
    const double c = Lattice(ix, iy + 1), d = Lattice(ix + 1, iy + 1);
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
  }

  // Sum of octaves, each twice as fine and half as strong, rescaled to [0, 1].
  double Fractal(double x, double y, int octaves) const {
    double sum = 0, weight = 1, total = 0, scale = 1;
    for (int i = 0; i < octaves; ++i) {
      sum += weight * At(x * scale + i * 17.3, y * scale - i * 9.1);
      total += weight;
      weight *= 0.5;
      scale *= 2;
    }
    return sum / total;
  }

 private:
  static double Smooth(double t) { return t * t * (3 - 2 * t); }
  double Lattice(std::int64_t x, std::int64_t y) const {
    GrainRandom r(seed_ ^ (std::uint64_t(x) * 0x8CB92BA72F3D8DD7ull) ^
                  (std::uint64_t(y) * 0xD6E8FEB86659FD93ull));
    return r.Unit();
  }
  std::uint64_t seed_;
};
