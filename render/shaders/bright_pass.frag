#version 410 core
// Glow bright pass into a quarter-size target: the four diagonal taps with
// linear filtering average the 4 x 4 block of full-size pixels under each
// output pixel; only colour whose brightest channel passes the knee glows.

in vec2 uv;
layout(location = 0) out vec4 fragColor;

uniform sampler2D uScene;
uniform vec2 uTexel;  // one full-size pixel in texture units

void main() {
    vec3 sum = texture(uScene, uv + uTexel * vec2(1.0, 1.0)).rgb
             + texture(uScene, uv + uTexel * vec2(-1.0, 1.0)).rgb
             + texture(uScene, uv + uTexel * vec2(1.0, -1.0)).rgb
             + texture(uScene, uv + uTexel * vec2(-1.0, -1.0)).rgb;
    vec3 colour = sum * 0.25;
    float brightest = max(colour.r, max(colour.g, colour.b));
    fragColor = vec4(colour * smoothstep(0.3, 0.95, brightest), 1.0);
}
