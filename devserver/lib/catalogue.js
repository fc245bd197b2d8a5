'use strict';
// The seventeen platforms by games-database id, and the games that the
// stand-in knows, shared by the service routes and the games-database routes.
const PLATFORM_IDS = [4, 21, 15, 16, 18, 187, 19, 17, 9, 8, 11, 10, 7, 80, 14, 1, 186];

const GAMES = [
  { gameId: 3498, name: 'Grand Theft Auto V', slug: 'grand-theft-auto-v', image: 'games/20a/20aa03a10cda45239fe22d035c0ebe64.jpg', platforms: [4, 18, 187, 1, 186, 14, 16], online: true },
  { gameId: 4200, name: 'Portal 2', slug: 'portal-2', image: 'games/2ba/2bac0e87cf45e5b508f227d281c9252a.jpg', platforms: [4, 16, 14], online: true },
  { gameId: 28, name: 'Red Dead Redemption 2', slug: 'red-dead-redemption-2', image: 'games/511/5118aff5091cb3efec399c808f8c598f.jpg', platforms: [4, 18, 1], online: true },
  { gameId: 3328, name: 'The Witcher 3: Wild Hunt', slug: 'the-witcher-3-wild-hunt', image: 'games/618/618c2031a07bbff6b4f611f10b6bcdbc.jpg', platforms: [4, 18, 187, 1, 186, 7], online: false },
  { gameId: 58175, name: 'God of War', slug: 'god-of-war-2', image: 'games/4be/4be6a6ad0364751a96229c56bf69be59.jpg', platforms: [4, 18], online: false },
  { gameId: 22511, name: 'The Legend of Zelda: Breath of the Wild', slug: 'the-legend-of-zelda-breath-of-the-wild', image: 'games/cc1/cc196a5ad763955d6532cdba236f730c.jpg', platforms: [7, 10], online: false },
  { gameId: 32, name: 'Destiny 2', slug: 'destiny-2', image: 'games/34b/34b1f1850a1c06fd971bc6ab3ac0ce0e.jpg', platforms: [4, 18, 187, 1, 186], online: true },
  { gameId: 3272, name: 'Rocket League', slug: 'rocket-league', image: 'games/8cc/8cce7c0e99dcc43d66c8efd42f9d03e3.jpg', platforms: [4, 18, 187, 1, 186, 7], online: true },
  { gameId: 3070, name: 'Fallout 4', slug: 'fallout-4', image: 'games/d82/d82990b9c67ba0d2d09d4e6fa88885a7.jpg', platforms: [4, 18, 1], online: false },
  { gameId: 41494, name: 'Cyberpunk 2077', slug: 'cyberpunk-2077', image: 'games/26d/26d4437715bee60138dab4a7c8c59c92.jpg', platforms: [4, 18, 187, 1, 186], online: false },
  { gameId: 47137, name: 'Apex Legends', slug: 'apex-legends', image: 'games/737/737ea5662211d2e0bbd6f5989189e4f1.jpg', platforms: [4, 18, 187, 1, 186, 7], online: true },
  { gameId: 23598, name: 'Fortnite Battle Royale', slug: 'fortnite', image: 'games/dcb/dcbb67f371a9a28ea38ffd73ee0f53f3.jpg', platforms: [4, 21, 18, 187, 1, 186, 7], online: true },
  { gameId: 10213, name: 'Mario Kart 8 Deluxe', slug: 'mario-kart-8-deluxe', image: 'games/0b3/0b34fb5f15a7ea3a1e61a6e4c8a6c9e1.jpg', platforms: [7], online: true },
  { gameId: 422, name: 'Terraria', slug: 'terraria', image: 'games/f46/f466571d536f2e3ea9e815ad17177501.jpg', platforms: [4, 21, 16, 18, 19, 14, 1, 7], online: true },
  { gameId: 22509, name: 'Minecraft', slug: 'minecraft', image: 'games/b4e/b4e4c73d5aa4ec66bbf75375c4847a2b.jpg', platforms: [4, 21, 16, 18, 19, 14, 1, 7, 10], online: true },
  { gameId: 13536, name: 'Portal', slug: 'portal', image: 'games/7fa/7fa0b586293c5861ee32490e953a4996.jpg', platforms: [4, 16, 14], online: false },
  { gameId: 5679, name: 'The Elder Scrolls V: Skyrim', slug: 'the-elder-scrolls-v-skyrim', image: 'games/7cf/7cfc9220b401b7a300e409e539c9afd5.jpg', platforms: [4, 16, 18, 14, 1, 7], online: false },
  { gameId: 12020, name: 'Left 4 Dead 2', slug: 'left-4-dead-2', image: 'games/d58/d588947d4286e7b5e0e12e1bea7d9844.jpg', platforms: [4, 14], online: true },
];

module.exports = { PLATFORM_IDS, GAMES };
