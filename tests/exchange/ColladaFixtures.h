#pragma once
// Collada documents written by tests and benchmarks: a chain of nodes that
// each instance the one below twice (2^levels copies of one triangle from a
// few kilobytes), and a skeleton of many bones of which some are animated.

#include <cmath>
#include <string>
#include <vector>

namespace colladatest {

inline std::string Header() {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
           "<asset><unit name=\"meter\" meter=\"1\"/><up_axis>Y_UP</up_axis></asset>\n"
           "<library_geometries><geometry id=\"tri\" name=\"tri\"><mesh>\n"
           "<source id=\"tri-pos\"><float_array id=\"tri-pos-array\" count=\"9\">0 0 0 1 0 0 0 1 0</float_array>\n"
           "<technique_common><accessor source=\"#tri-pos-array\" count=\"3\" stride=\"3\">"
           "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/>"
           "</accessor></technique_common></source>\n"
           "<vertices id=\"tri-vtx\"><input semantic=\"POSITION\" source=\"#tri-pos\"/></vertices>\n"
           "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#tri-vtx\" offset=\"0\"/><p>0 1 2</p></triangles>\n"
           "</mesh></geometry></library_geometries>\n";
}

inline std::string Footer() { return "<scene><instance_visual_scene url=\"#scene\"/></scene>\n</COLLADA>\n"; }

// Node n0 holds the triangle; node nk instances n(k-1) twice; the scene
// instances n(levels) once: 2^levels triangles after the library expands it.
inline std::string InstanceNodeChain(int levels) {
    std::string text = Header() + "<library_nodes>\n<node id=\"n0\" name=\"n0\"><instance_geometry url=\"#tri\"/></node>\n";
    for (int k = 1; k <= levels; ++k) {
        const std::string below = "#n" + std::to_string(k - 1);
        text += "<node id=\"n" + std::to_string(k) + "\" name=\"n" + std::to_string(k) + "\"><instance_node url=\"" +
                below + "\"/><instance_node url=\"" + below + "\"/></node>\n";
    }
    text += "</library_nodes>\n<library_visual_scenes><visual_scene id=\"scene\">"
            "<node id=\"top\" name=\"top\"><instance_node url=\"#n" +
            std::to_string(levels) + "\"/></node></visual_scene></library_visual_scenes>\n";
    return text + Footer();
}

// The sources, sampler and channel of frames matrix keys for the node
// target, ids starting with id: frame i turns it by step * i radians about
// y and moves it 1 up (seconds 0, 1, 2, ... apart).
inline std::string MatrixChannel(const std::string& id, const std::string& target, int frames, double step) {
    std::string times, matrices, interpolations;
    for (int i = 0; i < frames; ++i) {
        times += std::to_string(i) + " ";
        const double angle = step * i;
        const std::string c = std::to_string(std::cos(angle)), s = std::to_string(std::sin(angle)),
                          minusS = std::to_string(-std::sin(angle));
        matrices += c + " 0 " + s + " 0 0 1 0 1 " + minusS + " 0 " + c + " 0 0 0 0 1\n";
        interpolations += "LINEAR ";
    }
    const std::string n = std::to_string(frames);
    return "<source id=\"" + id + "-in\"><float_array id=\"" + id + "-in-array\" count=\"" + n + "\">" + times +
           "</float_array><technique_common><accessor source=\"#" + id + "-in-array\" count=\"" + n +
           "\" stride=\"1\"><param name=\"TIME\" type=\"float\"/></accessor></technique_common></source>\n"
           "<source id=\"" + id + "-out\"><float_array id=\"" + id + "-out-array\" count=\"" + std::to_string(16 * frames) +
           "\">" + matrices + "</float_array><technique_common><accessor source=\"#" + id + "-out-array\" count=\"" + n +
           "\" stride=\"16\"><param name=\"TRANSFORM\" type=\"float4x4\"/></accessor></technique_common></source>\n"
           "<source id=\"" + id + "-interp\"><Name_array id=\"" + id + "-interp-array\" count=\"" + n + "\">" +
           interpolations + "</Name_array><technique_common><accessor source=\"#" + id + "-interp-array\" count=\"" + n +
           "\" stride=\"1\"><param name=\"INTERPOLATION\" type=\"name\"/></accessor></technique_common></source>\n"
           "<sampler id=\"" + id + "-sampler\"><input semantic=\"INPUT\" source=\"#" + id + "-in\"/>"
           "<input semantic=\"OUTPUT\" source=\"#" + id + "-out\"/><input semantic=\"INTERPOLATION\" source=\"#" + id +
           "-interp\"/></sampler>\n<channel source=\"#" + id + "-sampler\" target=\"" + target + "/transform\"/>\n";
}

// A triangle and a skeleton: "Armature" with bones "joint0" .. "joint<n-2>"
// below it (bones in all), of which joint b is animated when framesOfBone
// names it, with framesOfBone[b] matrix keys turning it about y by step
// radians a key.
inline std::string AnimatedBones(int bones, const std::vector<int>& framesOfBone, double step = 0.01) {
    std::string text = Header();
    text += "<library_animations><animation id=\"turn\">\n";
    for (size_t b = 0; b < framesOfBone.size(); ++b)
        text += MatrixChannel("turn" + std::to_string(b), "joint" + std::to_string(b), framesOfBone[b], step);
    text += "</animation></library_animations>\n";
    text += "<library_visual_scenes><visual_scene id=\"scene\">\n<node id=\"Armature\" name=\"Armature\" type=\"NODE\">\n";
    for (int b = 0; b + 1 < bones; ++b) {
        const std::string id = "joint" + std::to_string(b);
        text += "<node id=\"" + id + "\" name=\"" + id + "\" sid=\"" + id + "\" type=\"JOINT\"><matrix sid=\"transform\">"
                "1 0 0 " + std::to_string(b) + " 0 1 0 0 0 0 1 0 0 0 0 1</matrix></node>\n";
    }
    text += "</node>\n<node id=\"mesh\" name=\"mesh\"><instance_geometry url=\"#tri\"/></node>\n"
            "</visual_scene></library_visual_scenes>\n";
    return text + Footer();
}

// The skeleton of AnimatedBones with only joint0 animated, by frames keys.
inline std::string OneAnimatedBone(int bones, int frames) { return AnimatedBones(bones, {frames}); }

}  // namespace colladatest
